// The world library kept in the browser's storage: the program's current
// directory, a folder of files in memory, loaded from the storage before the
// program starts and stored again whenever something in it changed.
'use strict';

// The library's folder; the storage's database is named after it.
var LibraryPath = '/library';

// The library in the browser's storage: an IndexedDB database named after
// the library's path, one record per file and folder keyed by its path, in
// the form Emscripten's IDBFS gives them (with their index by time), so that
// a library stored by an earlier version of the page loads as it is, and the
// other way round. The library's file system is IDBFS's, files in memory,
// with a sync of its own: each store is one transaction, so the storage
// holds the library as it was at one moment and never part of a change, and
// each outcome is reported once, a refusal or an abort (as when the storage
// is full) included. A store puts what this page changed and deletes what it
// removed, so that what another page open at the same time stored stays.
// Syncs -- the page's, the program's and those of an fsync -- take turns.
var StorageVersion = 21;
var StoredFiles = 'FILE_DATA';
var StoredTimes = 'timestamp';
// A save writes a temporary file beside the world and renames it over the
// world when it is complete; a save in place keeps a copy of the old world
// beside it (.NAME.quorvin-backup- and six characters) until the new one is whole. Such files are never stored, and one
// an older page left in the storage is not loaded (the next store removes it).
// The program takes no world of such a name.
var TemporarySave = /^\.quorvin-save-|\.quorvin-backup-[A-Za-z0-9]{6}$/;

// The open database, or null.
var storage = null;
// The times of the library's files and folders (path: milliseconds) as the
// storage holds them from this page, null until the library was loaded from
// it: without that no store is made, since what the storage holds is not known.
var storedTimes = null;
var storageTurn = Promise.resolve();

function forgetStorage(database) {
  if (storage === database) storage = null;
}

function openStorage(then) {
  if (storage) {
    then(null, storage);
    return;
  }
  var request;
  try {
    request = indexedDB.open(LibraryPath, StorageVersion);
  } catch (error) {
    then(error);  // no indexedDB at all, or it may not be used here
    return;
  }
  request.onupgradeneeded = function() {
    var database = request.result;
    var files = database.objectStoreNames.contains(StoredFiles) ?
        request.transaction.objectStore(StoredFiles) : database.createObjectStore(StoredFiles);
    if (!files.indexNames.contains(StoredTimes)) {
      files.createIndex(StoredTimes, StoredTimes, {unique: false});
    }
  };
  request.onsuccess = function() {
    var database = request.result;
    // Closed by the browser (its data cleared), or making way for a newer
    // version of the page: the next sync opens it again.
    database.onclose = function() { forgetStorage(database); };
    database.onversionchange = function() {
      database.close();
      forgetStorage(database);
    };
    storage = database;
    then(null, database);
  };
  request.onerror = function(event) {
    event.preventDefault();
    then(request.error || new Error('the storage could not be opened'));
  };
}

// `handler`, what it throws given to `fail` rather than to the browser.
function guarded(fail, handler) {
  return function() {
    try {
      handler.apply(this, arguments);
    } catch (error) {
      fail(error);
    }
  };
}

// Runs `work(files, fail)` in one transaction on the files' store; `then`
// gets null once the transaction is committed, else the reason it is not.
// `fail(error)` gives the transaction up.
function inStorage(mode, work, then) {
  openStorage(function(error, database) {
    if (error) {
      then(error);
      return;
    }
    var transaction;
    try {
      transaction = database.transaction([StoredFiles], mode);
    } catch (refused) {
      forgetStorage(database);  // closed meanwhile
      then(refused);
      return;
    }
    var reason = null;
    function fail(failure) {
      if (!reason) reason = failure;
      try {
        transaction.abort();
      } catch (finished) {
        // already given up
      }
    }
    transaction.oncomplete = function() { then(null); };
    // A failed request the transaction does not survive ends here too.
    transaction.onabort = function() {
      then(reason || transaction.error || new Error('the storage gave the change up'));
    };
    guarded(fail, work)(transaction.objectStore(StoredFiles), fail);
  });
}

// The library's files and folders (path: status), temporary saves left out.
function libraryEntries() {
  var entries = {};
  var folders = [LibraryPath];
  while (folders.length > 0) {
    var folder = folders.pop();
    FS.readdir(folder).forEach(function(name) {
      if (name === '.' || name === '..' || TemporarySave.test(name)) return;
      var path = folder + '/' + name;
      var status = FS.lstat(path);
      if (FS.isDir(status.mode)) {
        folders.push(path);
      } else if (!FS.isFile(status.mode)) {
        return;
      }
      entries[path] = status;
    });
  }
  return entries;
}

// Stores what changed in the library since it was loaded or last stored:
// its files and folders that are new or were written are put, those no
// longer there deleted.
function storeLibrary(then) {
  if (!storedTimes) {
    then(new Error('the library was not loaded from the storage'));
    return;
  }
  var times = {};
  var gone = [];
  inStorage('readwrite', function(files) {
    var entries = libraryEntries();
    Object.keys(storedTimes).forEach(function(path) {
      if (entries[path]) return;
      gone.push(path);
      files.delete(path);
    });
    Object.keys(entries).forEach(function(path) {
      var status = entries[path];
      if (storedTimes[path] === Number(status.mtime)) return;
      var record = {timestamp: status.mtime, mode: status.mode};
      if (FS.isFile(status.mode)) record.contents = FS.readFile(path);
      files.put(record, path);
      times[path] = Number(status.mtime);
    });
  }, function(error) {
    if (!error) {
      gone.forEach(function(path) { delete storedTimes[path]; });
      Object.assign(storedTimes, times);
    }
    then(error);
  });
}

// Writes the storage's records into the library, which is still empty, each
// folder before what it holds; returns their times (a folder's as its files
// left it). A temporary save left over is not written but counted, so that
// the next store deletes it.
function placeStored(records) {
  var times = {};
  records.sort(function(a, b) {
    return a.path < b.path ? -1 : a.path > b.path ? 1 : 0;
  });
  records.forEach(function(entry) {
    var path = entry.path;
    var record = entry.record;
    var time = Number(record.timestamp);
    if (!path.startsWith(LibraryPath + '/')) return;
    times[path] = time;
    if (TemporarySave.test(path.slice(path.lastIndexOf('/') + 1))) return;
    if (FS.isDir(record.mode)) {
      if (!FS.analyzePath(path).exists) FS.mkdir(path, record.mode);
    } else {
      FS.writeFile(path, record.contents, {canOwn: true});
      FS.chmod(path, record.mode);
    }
    FS.utime(path, time, time);
  });
  var entries = libraryEntries();
  Object.keys(entries).forEach(function(path) { times[path] = Number(entries[path].mtime); });
  return times;
}

function loadLibrary(then) {
  var records = [];
  inStorage('readonly', function(files, fail) {
    files.openCursor().onsuccess = guarded(fail, function(event) {
      var cursor = event.target.result;
      if (!cursor) return;
      records.push({path: String(cursor.primaryKey), record: cursor.value});
      cursor.continue();
    });
  }, function(error) {
    if (!error) {
      try {
        storedTimes = placeStored(records);
      } catch (placing) {
        error = placing;
      }
    }
    then(error);
  });
}

// Called with the outcome of every store: null when it was kept, else the
// reason it was not. The page sets it.
var onLibraryStored = function() {};

// Loads (`load`) or stores the library in its turn; `then` gets null when
// that was done, else the reason it was not.
function syncLibrary(load, then) {
  storageTurn = storageTurn.then(function() {
    return new Promise(function(done) {
      (load ? loadLibrary : storeLibrary)(function(error) {
        done();
        if (!load) onLibraryStored(error || null);
        then(error || null);
      });
    });
  });
}

// Makes the library's folder, IDBFS's file system with the sync above:
// FS.syncfs and the program's fsync come to it.
function mountLibrary() {
  FS.mkdir(LibraryPath);
  FS.mount(Object.assign({}, IDBFS, {
    syncfs: function(mount, populate, then) { syncLibrary(populate, then); },
  }), {}, LibraryPath);
}
