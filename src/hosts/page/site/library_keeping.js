// Keeping the library: the first time the page stores a file in it (an
// added file or a save), the page asks the browser to keep the site's
// storage (navigator.storage.persist), so that the library is not cleared
// when space runs short, and says what the browser answered. Where the
// storage cannot be used at all, a Retry button tries it again.
'use strict';

// Set once something was stored in the library during this visit.
var libraryStoredThisVisit = false;

var LibraryKept = 'This browser keeps the library until the site\'s data is cleared.';
var LibraryMayBeCleared = 'This browser may clear the library when it runs short of space: ' +
    'download the worlds you want to keep.';

function keepLibrary() {
  if (libraryStoredThisVisit) return;
  libraryStoredThisVisit = true;
  var said = document.getElementById('library-kept');
  var storage = navigator.storage;
  if (!storage || !storage.persist || !storage.persisted) {
    said.textContent = LibraryMayBeCleared;
    return;
  }
  storage.persisted().then(function(already) {
    return already || storage.persist();
  }).then(function(kept) {
    said.textContent = kept ? LibraryKept : LibraryMayBeCleared;
  }, function() {
    said.textContent = LibraryMayBeCleared;
  });
}

// Retrying the storage reloads the page; what this visit stored would be
// lost with it, so the visitor is asked first.
function offerStorageRetry() {
  var button = document.getElementById('storage-retry');
  button.hidden = false;
  button.onclick = function() {
    if (libraryStoredThisVisit && !window.confirm('The worlds added or saved in this visit are ' +
        'not in the browser\'s storage, and reloading the page loses them: download those you ' +
        'want to keep first. Reload now?')) {
      return;
    }
    location.reload();
  };
}
