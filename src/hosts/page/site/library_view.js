// The library's list: each world a download link and the buttons Open,
// Share and Remove. Open starts the program on it (asking first while the
// program runs), Share makes a link that carries the world, Remove takes it
// out of the library once the visitor says yes. Names and contents are only
// ever text on the page, never markup.
'use strict';

// The question an entry asks before it acts, if any: {kind: 'open' or
// 'remove', name}. It stays across the list's redrawing.
var libraryQuestion = null;

// The library's worlds: its files but the page's marker and a save's
// temporary files (a world saved under a name with a dot first is listed too).
function libraryFileNames() {
  return FS.readdir(LibraryPath).filter(function(name) {
    if (name === ExamplesPlacedMarker || TemporarySave.test(name)) return false;
    return FS.isFile(FS.stat(LibraryPath + '/' + name).mode);
  }).sort();
}

function libraryButton(text, label, focusKey, action) {
  var button = document.createElement('button');
  button.type = 'button';
  button.textContent = text;
  button.setAttribute('aria-label', label);
  button.dataset.focusKey = focusKey;
  button.addEventListener('click', action);
  return button;
}

// The question of `libraryQuestion` for the entry of `name`: a sentence and
// two buttons, the one that does nothing first to get the focus.
function libraryQuestionFor(name) {
  var question = libraryQuestion;
  var box = document.createElement('div');
  box.className = 'library-question';
  box.setAttribute('role', 'group');
  var sentence = document.createElement('p');
  sentence.id = 'library-question-text';
  box.setAttribute('aria-labelledby', sentence.id);
  var cancel = function() {
    libraryQuestion = null;
    showLibrary(question.kind + ':' + name);
  };
  var yes;
  var no;
  if (question.kind === 'remove') {
    sentence.textContent = 'Remove \'' + name + '\' from the library? This cannot be undone: ' +
        'download it first to keep a copy.';
    yes = libraryButton('Yes, remove', 'Yes, remove ' + name, 'yes:' + name, function() {
      libraryQuestion = null;
      removeFromLibrary(name);
    });
    no = libraryButton('No, keep it', 'No, keep ' + name, 'no:' + name, cancel);
  } else {
    sentence.textContent = 'Quorvin is running: opening \'' + name + '\' starts it again on ' +
        'that world, and whatever the program has not saved is lost (to keep the changes to a ' +
        'world, end the program first with Esc and answer Y).';
    yes = libraryButton('Yes, open', 'Yes, open ' + name, 'yes:' + name, function() {
      libraryQuestion = null;
      startOnWorld(name);
    });
    no = libraryButton('No, keep running', 'No, keep the program running', 'no:' + name, cancel);
  }
  box.addEventListener('keydown', function(event) {
    if (event.key === 'Escape') cancel();
  });
  box.appendChild(sentence);
  box.appendChild(yes);
  box.appendChild(no);
  return box;
}

// One entry per file; the bytes are read when the link is used, so a
// download always has the file's current contents. `focusKey` names the
// control to give the focus to; without it, a control of the list that had
// it keeps it.
function showLibrary(focusKey) {
  var list = document.getElementById('files');
  var focused = document.activeElement;
  var names = libraryFileNames();
  if (libraryQuestion && names.indexOf(libraryQuestion.name) < 0) libraryQuestion = null;
  // A list that shows all this already stays as it is, so that a click or the
  // focus on one of its controls is never lost to a list made anew.
  var shows = JSON.stringify([names, libraryQuestion]);
  if (!focusKey && shows === list.dataset.shows) return;
  list.dataset.shows = shows;
  if (!focusKey && focused && list.contains(focused)) focusKey = focused.dataset.focusKey;
  list.textContent = '';
  names.forEach(function(name) {
    var item = document.createElement('li');
    var link = document.createElement('a');
    link.textContent = name;
    link.download = name;
    link.href = '#';
    link.dataset.focusKey = 'download:' + name;
    link.addEventListener('click', function() {
      var bytes = FS.readFile(LibraryPath + '/' + name);
      if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    });
    item.appendChild(link);
    var actions = document.createElement('span');
    actions.className = 'library-actions';
    actions.appendChild(libraryButton('Open', 'Open ' + name, 'open:' + name,
                                      function() { openWorld(name); }));
    actions.appendChild(libraryButton('Share', 'Share ' + name, 'share:' + name,
                                      function() { shareWorld(name); }));
    actions.appendChild(libraryButton('Remove', 'Remove ' + name, 'remove:' + name, function() {
      libraryQuestion = {kind: 'remove', name: name};
      showLibrary('no:' + name);
    }));
    item.appendChild(actions);
    if (libraryQuestion && libraryQuestion.name === name) item.appendChild(libraryQuestionFor(name));
    list.appendChild(item);
  });
  if (focusKey) {
    var target = Array.prototype.find.call(list.querySelectorAll('[data-focus-key]'),
        function(element) { return element.dataset.focusKey === focusKey; });
    if (target) target.focus();
  }
}

function removeFromLibrary(name) {
  var names = libraryFileNames();
  var next = names[names.indexOf(name) + 1] || names[names.indexOf(name) - 1];
  try {
    FS.unlink(LibraryPath + '/' + name);
  } catch (error) {
    // gone already
  }
  showLibrary(next ? 'open:' + next : null);
  if (!next) document.getElementById('add-files').focus();
  persistLibrary(function(kept) {
    showLibrary();
    showLibraryMessage(kept ? 'Removed \'' + name + '\' from the library.' :
        'Removed \'' + name + '\' for this visit only: this browser\'s storage did not keep ' +
        'the change, so the file is back on the next visit.', !kept);
  });
}

// Which Share was pressed last: only its outcome is shown.
var shareCount = 0;

// Shows the link to `name` (or why there is none) under the list, and copies
// it to the clipboard where the browser lets the page.
function shareWorld(name) {
  var output = document.getElementById('share-output');
  var turn = ++shareCount;
  var say = function(parts) {
    if (turn !== shareCount) return;
    output.textContent = '';
    var line = document.createElement('p');
    [].concat(parts).forEach(function(part) {
      line.appendChild(typeof part === 'string' ? document.createTextNode(part) : part);
    });
    output.appendChild(line);
  };
  var path = LibraryPath + '/' + name;
  if (!FS.analyzePath(path).exists) {
    say('\'' + name + '\' is no longer in the library.');
    return;
  }
  var bytes = FS.readFile(path);
  var read = WorldFile.read(bytes);
  if (read.problem) {
    say('\'' + name + '\' cannot be shared: ' + read.problem + ', so the program would not ' +
        'run it.');
    return;
  }
  say('Making the link to \'' + name + '\'…');
  var whole = true;
  ShareLink.make(name, bytes).then(function(link) {
    if (link) return link;
    // Too long with the file as it is: the world as the program writes it.
    whole = false;
    return ShareLink.make(name, WorldFile.format(read.world));
  }).then(function(link) {
    if (!link) throw new Error('its world is too large for a link');
    var anchor = document.createElement('a');
    anchor.href = link;
    anchor.textContent = 'Link to ' + name;
    var about = 'It carries the world itself, as last saved (' + link.length + ' characters): ' +
        'whoever opens it gets a copy in their own library.' +
        (whole ? '' : ' The file is too large for a link as it is, so the link holds the ' +
         'world as Quorvin writes it, without the file\'s other text.');
    say([anchor, '. ' + about]);
    if (!navigator.clipboard || !navigator.clipboard.writeText) return;
    navigator.clipboard.writeText(link).then(function() {
      say([anchor, ': copied to the clipboard. ' + about]);
    }, function() {
      say([anchor, ': copy it from here (this browser did not let the page copy it). ' + about]);
    });
  }).catch(function(error) {
    var reason = String(error && error.message || error);
    say(error && error.name === 'ShareLinkRefusal' ? reason :
        'No link to \'' + name + '\' was made: ' + reason.replace(/\.?$/, '.'));
  });
}
