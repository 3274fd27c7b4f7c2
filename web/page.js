// The page around Quorvin's screen: the world library (the program's current
// directory, kept in the browser's storage by library_storage.js) with its
// list, downloads and uploads, the console panel and the end of the program.
// The screen's size, its keys and its focus are screen_fit.js's,
// touch_keys.js's and screen_focus.js's.
'use strict';

// The example worlds built into the program, copied into a new library.
var ExamplesPath = '/examples';
// Present in a library once the examples were placed in it.
var ExamplesPlacedMarker = '.examples-placed';
// Larger uploads are refused: a world of the largest size is far smaller.
var LargestUpload = 16 * 1024 * 1024;
// The longest name, in bytes, the program can open: a name it is given is a
// text of at most 255 characters of one byte each.
var LongestName = 255;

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

// The library's worlds: its files but the page's marker and a save's
// temporary files (a world saved under a name with a dot first is listed too).
function libraryFileNames() {
  return FS.readdir(LibraryPath).filter(function(name) {
    if (name === ExamplesPlacedMarker || TemporarySave.test(name)) return false;
    return FS.isFile(FS.stat(LibraryPath + '/' + name).mode);
  }).sort();
}

// One link per file; the bytes are read when the link is used, so a download
// always has the file's current contents.
function showLibrary() {
  var list = document.getElementById('files');
  list.textContent = '';
  libraryFileNames().forEach(function(name) {
    var item = document.createElement('li');
    var link = document.createElement('a');
    link.textContent = name;
    link.download = name;
    link.href = '#';
    link.addEventListener('click', function() {
      var bytes = FS.readFile(LibraryPath + '/' + name);
      if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    });
    item.appendChild(link);
    list.appendChild(item);
  });
}

var libraryShowPending = false;
function libraryChanged(path) {
  path = String(path);
  if (path.charAt(0) !== '/') path = FS.cwd() + '/' + path;
  if (!path.startsWith(LibraryPath + '/')) return;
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
    'library lasts only until the page is closed.';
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

onLibraryStored = showStoreOutcome;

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
    if (error) showLibraryMessage(StorageUnusable, true);
    placeExamples();
    FS.chdir(LibraryPath);
    watchLibrary();
    persistLibrary(function() {
      showLibrary();
      removeRunDependency('library');
    });
  });
}

// The name an added file gets in the library: no slash or control character,
// and no dot first (so that it is never the page's marker or like a save's
// temporary file, which the storage leaves out).
function uploadName(name) {
  return name.replace(/[\/\x00-\x1f]/g, '_').replace(/^\./, '_');
}

// Pattern files the converter turns into worlds, by their extensions.
var PatternFile = /\.(rle|cells|lif|life)$/i;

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
        reject(new Error('the converter could not be loaded'));
      };
      document.head.appendChild(script);
    });
  }
  return converterLoading;
}

// Converts a pattern with the converter's defaults, as the command would:
// resolves to the world's bytes, or rejects with the converter's message.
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
    var code = converter.callMain(['/in/' + name, '-o', '/out/world.wld']);
    if (code !== 0 || !converter.FS.analyzePath('/out/world.wld').exists) {
      throw new Error(messages.join(' ').replace(/\/in\//g, '') ||
                      'quorvin-convert ended with exit code ' + code);
    }
    return converter.FS.readFile('/out/world.wld');
  });
}

function addToLibrary(name, bytes) {
  var target = LibraryPath + '/' + name;
  if (FS.analyzePath(target).exists) {
    showLibraryMessage('Not added: the library already has a file named \'' + name + '\'.');
    return;
  }
  FS.writeFile(target, bytes);
  persistLibrary(function(kept) {
    showLibrary();
    showLibraryMessage(kept ? 'Added \'' + name + '\' to the library.' :
        'Added \'' + name + '\' for this visit only: this browser\'s storage did not ' +
        'keep it (it may be full, or this is a private window).', !kept);
  });
}

function addFile(file) {
  var name = uploadName(file.name);
  if (file.size > LargestUpload) {
    showLibraryMessage('Not added: \'' + name + '\' is larger than 16 MiB.');
    return;
  }
  var pattern = PatternFile.test(name);
  if (!pattern && !/\.wld$/i.test(name)) {
    showLibraryMessage('Not added: \'' + name + '\' is not a world file (.wld) ' +
        'or a pattern (.rle, .cells, .lif, .life).');
    return;
  }
  var worldName = pattern ? name.replace(PatternFile, '.wld') : name;
  if (new TextEncoder().encode(worldName).length > LongestName) {
    showLibraryMessage('Not added: the name \'' + name + '\' is longer than ' + LongestName +
        ' bytes, which the program could never open.');
    return;
  }
  if (FS.analyzePath(LibraryPath + '/' + worldName).exists) {
    showLibraryMessage('Not added: the library already has a file named \'' + worldName + '\'.');
    return;
  }
  file.arrayBuffer().then(function(buffer) {
    var bytes = new Uint8Array(buffer);
    if (!pattern) return bytes;
    showLibraryMessage('Converting \'' + name + '\'…');
    return convertPattern(name, bytes);
  }).then(function(bytes) {
    addToLibrary(worldName, bytes);
  }, function(error) {
    showLibraryMessage('Not added: \'' + name + '\': ' + error.message);
  });
}

document.getElementById('add-files').addEventListener('change', function(event) {
  Array.prototype.forEach.call(event.target.files, addFile);
  event.target.value = '';
});

document.getElementById('start-again').addEventListener('click', function() {
  location.reload();
});

// The program's command line: the world named in the address, if any.
function programArguments() {
  var world = new URLSearchParams(location.search).get('world');
  return world ? [world] : [];
}

var Module = {
  canvas: canvas,
  print: writeToConsole,
  printErr: writeToConsole,
  preRun: [openLibrary],
  onRuntimeInitialized: function() {
    statusLine.textContent = 'Quorvin is running: ' + TouchKeys.howToType() + '.';
    window.quorvinStarted = true;
    Module.callMain(programArguments());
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

window.addEventListener('error', function(event) {
  statusLine.textContent = 'Quorvin stopped: ' + event.message;
});
// A browser without WebAssembly (or without its SIMD) cannot load the program.
window.addEventListener('unhandledrejection', function(event) {
  statusLine.textContent = 'Quorvin could not start in this browser: ' + event.reason;
});
