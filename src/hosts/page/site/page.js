// The page around Quorvin's screen: the world library (the program's current
// directory, kept in the browser's storage by library_storage.js; its list in
// library_view.js, what is added to it in library_add.js), the console panel
// and the end of the program. The screen's size, its keys and its focus are
// screen_fit.js's, touch_keys.js's and screen_focus.js's.
'use strict';

// The example worlds built into the program, copied into a new library.
var ExamplesPath = '/examples';
// Present in a library once the examples were placed in it.
var ExamplesPlacedMarker = '.examples-placed';

var consolePanel = document.getElementById('console');
var statusLine = document.getElementById('status');
var libraryMessage = document.getElementById('library-message');
var canvas = document.getElementById('screen');
var screenFrame = document.getElementById('screen-frame');

// Whether the library's message says the storage did not keep something.
var storageTroubleShown = false;

function showLibraryMessage(text, storageTrouble) {
  libraryMessage.textContent = text;
  storageTroubleShown = Boolean(storageTrouble);
}

function writeToConsole(text) {
  consolePanel.textContent += text + '\n';
  consolePanel.scrollTop = consolePanel.scrollHeight;
}


var libraryShowPending = false;
function libraryChanged(path) {
  path = String(path);
  if (path.charAt(0) !== '/') path = FS.cwd() + '/' + path;
  if (!path.startsWith(LibraryPath + '/')) return;
  keepLibrary();
  var page = Module.quorvinPage = Module.quorvinPage || {};
  page.libraryChanged = true;
  if (libraryShowPending) return;
  libraryShowPending = true;
  setTimeout(function() {
    libraryShowPending = false;
    showLibrary();
  }, 250);
}

var StorageUnusable = 'This browser\'s storage cannot be used (a private window?): the ' +
    'library lasts only until the page is closed; allow this site to store data, then Retry.';
var StorageRefused = 'The library could not be kept in this browser\'s storage (it may be ' +
    'full, or this is a private window): what changed lasts only until the page is closed.';

// A failed store says so on the page, unless the page says already what
// was not kept; a store that works again, having kept everything, takes
// that back.
function showStoreOutcome(error) {
  if (error && !storageTroubleShown) {
    showLibraryMessage(StorageRefused, true);
  } else if (!error && storageTroubleShown) {
    showLibraryMessage('', false);
  }
}

// Through window: without library_storage.js (a file the server did not send)
// the loader says what failed, and this must not fail on its own.
window.onLibraryStored = showStoreOutcome;

function persistLibrary(then) {
  syncLibrary(false, function(error) {
    if (then) then(!error);
  });
}

function placeExamples() {
  if (FS.analyzePath(LibraryPath + '/' + ExamplesPlacedMarker).exists) return;
  FS.readdir(ExamplesPath).forEach(function(name) {
    if (!name.endsWith('.wld')) return;
    var target = LibraryPath + '/' + name;
    if (!FS.analyzePath(target).exists) FS.writeFile(target, FS.readFile(ExamplesPath + '/' + name));
  });
  FS.writeFile(LibraryPath + '/' + ExamplesPlacedMarker, '');
}

// Every write, rename and removal in the library marks it as changed, so that
// the program persists it before it reports the change done.
function watchLibrary() {
  var write = FS.write;
  FS.write = function(stream) {
    if (stream && stream.path) libraryChanged(stream.path);
    return write.apply(FS, arguments);
  };
  var rename = FS.rename;
  FS.rename = function(from, to) {
    libraryChanged(from);
    libraryChanged(to);
    return rename.apply(FS, arguments);
  };
  var unlink = FS.unlink;
  FS.unlink = function(target) {
    libraryChanged(target);
    return unlink.apply(FS, arguments);
  };
}

// Loads the library from the browser's storage before the program starts.
function openLibrary() {
  mountLibrary();
  addRunDependency('library');
  syncLibrary(true, function(error) {
    if (error) {
      showLibraryMessage(StorageUnusable, true);
      offerStorageRetry();
    }
    placeExamples();
    FS.chdir(LibraryPath);
    watchLibrary();
    persistLibrary(function() {
      showLibrary();
      removeRunDependency('library');
    });
  });
}

document.getElementById('start-again').addEventListener('click', function() {
  location.reload();
});

var Module = {
  canvas: canvas,
  print: writeToConsole,
  printErr: writeToConsole,
  preRun: [openLibrary],
  onRuntimeInitialized: function() {
    statusLine.textContent = 'Quorvin is running: ' + TouchKeys.howToType() + '.';
    window.quorvinStarted = true;
    programArguments(function(args) { Module.callMain(args); });
  },
  quorvinEnded: function(code) {
    window.quorvinExitCode = code;
    showLibrary();
    statusLine.textContent = 'Quorvin ended with exit code ' + code;
    document.getElementById('start-again').hidden = false;
    // The status and the Start again button are outside the screen's frame.
    if (document.fullscreenElement === screenFrame) document.exitFullscreen().catch(function() {});
  },
  quorvinScreenshot: function(screen, name) {
    screen.toBlob(function(blob) {
      var link = document.createElement('a');
      link.download = name;
      link.href = URL.createObjectURL(blob);
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
    }, 'image/png');
  },
};

// What stops the start is said by loader.js.
window.addEventListener('error', function(event) {
  if (window.quorvinStarted) statusLine.textContent = 'Quorvin stopped: ' + event.message;
});
