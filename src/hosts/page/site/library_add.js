// Adding to the library: files chosen, dropped or pasted, pattern text, and
// the worlds of links. Additions take turns, so that each sees the library as
// the one before left it; none ever replaces a file: a name that is taken
// gets a new one. Patterns become worlds through the converter
// (quorvin-convert.js), run as the command with its defaults.
'use strict';

// Larger additions are refused: a world of the largest size is far smaller.
var LargestUpload = 16 * 1024 * 1024;
// The longest name, in bytes, the program can open: a name it is given is a
// text of at most 255 characters of one byte each.
var LongestName = 255;
// Pattern files the converter turns into worlds, by their extensions.
var PatternFile = /\.(rle|cells|lif|life)$/i;
// What a world's name on the page may not hold: a slash (it would name a
// folder), blanks (the program takes a world's name up to the first one),
// control characters and the invisible ones that reorder or hide text.
var UnsafeInName = /[\/\p{Cc}\p{Cf}\p{Z}]/gu;

function byteLength(text) {
  return new TextEncoder().encode(text).length;
}

// The name a file added to the library gets: every character a world's name
// may not hold becomes _, and so does a dot first (so that the name is never
// "." or "..", the page's marker or like a save's temporary file, which the
// storage leaves out).
function uploadName(name) {
  return name.replace(UnsafeInName, '_').replace(/^\./, '_');
}

// The names a file `name` may be stored under, in turn: `name`, then
// NAME-2.EXT, NAME-3.EXT, ..., each stem cut so that the name stays within
// the longest name.
function namesFor(name, each) {
  if (each(name)) return;
  var dot = name.lastIndexOf('.');
  var stem = dot > 0 ? name.slice(0, dot) : name;
  var extension = dot > 0 ? name.slice(dot) : '';
  for (var count = 2; count < 10000; ++count) {
    var characters = Array.from(stem);
    var candidate;
    do {
      candidate = characters.join('') + '-' + count + extension;
    } while (byteLength(candidate) > LongestName && characters.pop() !== undefined);
    if (byteLength(candidate) <= LongestName && each(candidate)) return;
  }
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

var converterLoading = null;
// The converter's module factory, its script loaded on first use.
function loadConverter() {
  if (!converterLoading) {
    converterLoading = new Promise(function(resolve, reject) {
      var script = document.createElement('script');
      script.src = 'quorvin-convert.js';
      script.onload = function() { resolve(window.QuorvinConvert); };
      script.onerror = function() {
        converterLoading = null;
        script.remove();
        reject(new Error('the converter could not be loaded'));
      };
      document.head.appendChild(script);
    });
  }
  return converterLoading;
}

// Converts a pattern to a world with the converter's defaults, as the command
// would: resolves to the world's bytes, or rejects with the converter's message.
function convertPattern(name, bytes) {
  var messages = [];
  return loadConverter().then(function(factory) {
    return factory({
      print: function(text) { messages.push(text); },
      printErr: function(text) { messages.push(text); },
      noInitialRun: true,
    });
  }).then(function(converter) {
    converter.FS.mkdir('/in');
    converter.FS.mkdir('/out');
    converter.FS.writeFile('/in/' + name, bytes);
    var code = converter.callMain(['--to', 'world', '/in/' + name, '-o', '/out/world.wld']);
    if (code !== 0 || !converter.FS.analyzePath('/out/world.wld').exists) {
      throw new Error(messages.join(' ').replace(/\/in\//g, '') ||
                      'quorvin-convert ended with exit code ' + code);
    }
    return converter.FS.readFile('/out/world.wld');
  });
}

var addingTurn = Promise.resolve();
// Runs `work` (which returns a promise) after every addition asked for
// before; what fails unforeseen is said, and the next addition still runs.
function inAddingTurn(work) {
  addingTurn = addingTurn.then(work).catch(function(error) {
    var outcome = {name: null, sentence: 'Not added: ' + (error && error.message || error) + '.'};
    showLibraryMessage(outcome.sentence);
    return outcome;
  });
  return addingTurn;
}

// Stores `bytes` under `name` or, if that is taken, a new name; resolves to
// {name, kept, note, sentence}: kept false when the storage did not keep it,
// note what the name stored under says besides it (the name it was given
// when that is taken, or why it was changed from `wanted`, the name the file
// came with). When a file of that name holds these bytes already, nothing is
// stored and `same` is true; when no name is free, name is null.
function storeInLibrary(name, bytes, wanted) {
  // The first free name, unless a file of one of the names before it holds
  // these bytes already.
  var stored = null;
  var same = null;
  namesFor(name, function(candidate) {
    var found = FS.analyzePath(LibraryPath + '/' + candidate);
    if (!found.exists) {
      stored = candidate;
      return true;
    }
    if (FS.isFile(found.object.mode) && sameBytes(FS.readFile(found.path), bytes)) {
      same = candidate;
      return true;
    }
    return false;
  });
  if (same !== null) {
    return Promise.resolve({name: same, same: true, kept: true, note: '',
                            sentence: '\'' + same + '\' is in the library already, unchanged.'});
  }
  if (stored === null) {
    return Promise.resolve({name: null, kept: false, sentence: 'Not added: the library has ' +
        'too many files named like \'' + name + '\'.'});
  }
  FS.writeFile(LibraryPath + '/' + stored, bytes);
  var note = stored !== name ? ' (\'' + name + '\' is taken)' :
      wanted !== name ? ' (renamed: a world\'s name here holds no slash, blank or control ' +
      'character, and no dot first)' : '';
  var as = stored !== name ? ' as \'' + stored + '\'' : '';
  return new Promise(function(resolve) {
    persistLibrary(function(kept) {
      showLibrary();
      resolve({name: stored, kept: kept, note: note, sentence: kept ?
          'Added \'' + (as ? name : stored) + '\' to the library' + as + note + '.' :
          'Added \'' + stored + '\'' + note + ' for this visit only: this browser\'s storage ' +
          'did not keep it (it may be full, or this is a private window).'});
    });
  });
}

// Adds one file; resolves to the sentence that says what became of it.
function addOneFile(file) {
  var name = uploadName(file.name);
  if (file.size > LargestUpload) {
    return Promise.resolve({sentence: 'Not added: \'' + name + '\' is larger than 16 MiB.'});
  }
  var pattern = PatternFile.test(name);
  if (!pattern && !/\.wld$/i.test(name)) {
    return Promise.resolve({sentence: 'Not added: \'' + name + '\' is not a world file (.wld) ' +
        'or a pattern (.rle, .cells, .lif, .life).'});
  }
  if (file.size === 0) {
    return Promise.resolve({sentence: 'Not added: \'' + name + '\' is empty (0 bytes).'});
  }
  var worldName = pattern ? name.replace(PatternFile, '.wld') : name;
  if (byteLength(worldName) > LongestName) {
    return Promise.resolve({sentence: 'Not added: the name \'' + name + '\' is longer than ' +
        LongestName + ' bytes, which the program could never open.'});
  }
  return file.arrayBuffer().then(function(buffer) {
    var bytes = new Uint8Array(buffer);
    if (!pattern) return bytes;
    showLibraryMessage('Converting \'' + name + '\'…');
    return convertPattern(name, bytes).catch(function(error) {
      throw {sentence: 'Not added: \'' + name + '\': ' + error.message};
    });
  }, function() {
    throw {sentence: 'Not added: \'' + name + '\' could not be read (a folder is not a file).'};
  }).then(function(bytes) {
    return storeInLibrary(worldName, bytes, pattern ? file.name.replace(PatternFile, '.wld') :
                                                      file.name);
  }, function(refusal) {
    if (refusal && refusal.sentence) return refusal;
    return {sentence: 'Not added: \'' + name + '\': ' + String(refusal && refusal.message || refusal)};
  });
}

// What a batch of additions says: one sentence for each.
function showAdded(outcomes) {
  var notKept = outcomes.some(function(outcome) { return outcome.kept === false && outcome.name; });
  showLibraryMessage(outcomes.map(function(outcome) { return outcome.sentence; }).join('\n'),
                     notKept);
}

// Adds files (from the file chooser, a drop or a paste) in turn; `refused`
// are sentences about things dropped that are no files, said with the rest.
function addFiles(files, refused) {
  var outcomes = (refused || []).map(function(sentence) { return {sentence: sentence}; });
  return inAddingTurn(function() {
    return Array.prototype.reduce.call(files, function(done, file) {
      return done.then(function() {
        return addOneFile(file).then(function(outcome) { outcomes.push(outcome); });
      });
    }, Promise.resolve()).then(function() { showAdded(outcomes); });
  });
}

// A pattern's name from its text (RLE "#N", plaintext "!Name:"), or ''.
function patternName(text) {
  var found = /^#N[ \t]+(.+)$/m.exec(text) || /^!Name:[ \t]*(.+)$/m.exec(text);
  // Life 1.05's "#N" is its rule ("normal"), not a name.
  if (!found || /^#Life 1\.05/m.test(text)) return '';
  return found[1].trim();
}

var PastedText = 'pasted text';

// Adds pattern text (pasted, or dropped as text) as a world named after the
// pattern, else 'pasted.wld'; resolves once it is done.
function addPatternText(text) {
  return inAddingTurn(function() {
    var bytes = new TextEncoder().encode(text);
    var done = function(outcome) {
      showAdded([outcome]);
      return outcome;
    };
    if (bytes.length > LargestUpload) {
      return done({sentence: 'Not added: the pasted text is larger than 16 MiB.'});
    }
    if (!/\S/.test(text)) return done({sentence: 'Not added: the pasted text is empty.'});
    var stem = Array.from(uploadName(patternName(text))).slice(0, 200).join('') || 'pasted';
    showLibraryMessage('Converting the pasted text…');
    return convertPattern(PastedText, bytes).then(function(world) {
      return storeInLibrary(stem + '.wld', world, stem + '.wld');
    }, function(error) {
      var reason = error.message.replace(/^quorvin-convert: /, '')
          .replace(PastedText + ': ', '');
      return {sentence: 'Not added: the pasted text is no pattern (RLE, .cells, Life 1.05 or ' +
          '1.06) the converter reads: ' + reason};
    }).then(done);
  });
}

// Adds the world of a link under its name (made safe), or under a new one;
// resolves to {name, sentence} (name null when nothing was stored).
function addLinkedWorld(name, bytes) {
  return inAddingTurn(function() {
    var safe = uploadName(name);
    if (byteLength(safe) > LongestName) {
      return {name: null, sentence: 'Not added: the link\'s name is longer than ' + LongestName +
          ' bytes, which the program could never open.'};
    }
    return storeInLibrary(safe, bytes, name);
  });
}

document.getElementById('add-files').addEventListener('change', function(event) {
  addFiles(Array.from(event.target.files));
  event.target.value = '';
});
