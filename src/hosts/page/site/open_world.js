// Opening worlds: the program's command line from the address (a world of
// the library named by ?world=NAME, or the world a link carries, added to
// the library first), and Open in the library's list, which starts the page
// again on the world. The program runs once per page, so opening another
// world is a new visit of the page with ?world=NAME.
'use strict';

var addressMessage = document.getElementById('address-message');

function showAddressMessage(sentence) {
  addressMessage.textContent = sentence;
}

// The page's address that starts the program on the library's `name`.
function addressOfWorld(name) {
  var address = new URL(location.href);
  address.search = '?world=' + encodeURIComponent(name);
  address.hash = '';
  return address.href;
}

// Whether the program's command line can name `name` whole: it takes a
// world's name up to the first blank or control character.
function nameFitsCommandLine(name) {
  return !/[\x00-\x20]/.test(name);
}

// Starts the page again on the library's world `name`, once the library's
// changes are stored.
function startOnWorld(name) {
  persistLibrary(function() { location.assign(addressOfWorld(name)); });
}

function programRunning() {
  return Boolean(window.quorvinStarted) && window.quorvinExitCode === undefined;
}

// Open in the library's list: at once when the program is not running, else
// after the visitor says yes, since what the program has not saved is lost.
function openWorld(name) {
  if (!nameFitsCommandLine(name)) {
    showLibraryMessage('\'' + name + '\' cannot be opened from here: the program takes a ' +
        'world\'s name up to its first blank. Type the whole name at its world-name prompt.');
    return;
  }
  if (!programRunning()) {
    startOnWorld(name);
    return;
  }
  libraryQuestion = {kind: 'open', name: name};
  showLibrary('no:' + name);
}

// The first word of the command line, as the program takes it.
function commandLineWorld(text) {
  var words = text.split(/[\x00-\x20]+/).filter(Boolean);
  return words.length > 0 ? words[0] : '';
}

// Whether the library holds a world file `name` the program opens.
function inLibrary(name) {
  if (name.indexOf('/') >= 0 || name === '.' || name === '..' || TemporarySave.test(name)) {
    return false;
  }
  var found = FS.analyzePath(LibraryPath + '/' + name);
  return found.exists && FS.isFile(found.object.mode);
}

// The world of the link in the address, added to the library: resolves to
// its name in the library, or to null when none was added (the page says
// why). `starting`: the program starts on it; else it is added for the
// visitor to open.
function addWorldOfLink(fragment, starting) {
  var opens = starting ? ': Quorvin opens it.' : ': choose Open beside it to run it.';
  showAddressMessage('Reading the world in this link…');
  return ShareLink.read(fragment).then(function(linked) {
    var read = WorldFile.read(linked.bytes);
    if (read.problem) {
      showAddressMessage('The world in this link cannot be run: ' + read.problem +
          '; nothing was added to the library.');
      return null;
    }
    return addLinkedWorld(linked.name, linked.bytes).then(function(added) {
      if (!added.name) {
        showAddressMessage(added.sentence);
        return null;
      }
      showAddressMessage(added.same ?
          'The world of this link is in your library already as \'' + added.name + '\'' + opens :
          'Added the world of this link to your library as \'' + added.name + '\'' +
          added.note +
          (added.kept ? '' : ' for this visit only (this browser\'s storage did not keep it)') +
          opens);
      // A reload opens the world of the library; it is not added again.
      history.replaceState(null, '', starting ? addressOfWorld(added.name) :
                                                location.pathname + location.search);
      return added.name;
    });
  }).catch(function(error) {
    showAddressMessage(error && error.name === 'ShareLinkRefusal' ? error.message :
        'The world in this link could not be read (' + (error && error.message || error) +
        '): nothing was added to the library.');
    return null;
  });
}

// Calls `then` with the program's command line: the world of the link in the
// address, else the one ?world= names (the page saying so when the library
// has no such world; the program then goes on without it, as it does with
// a name of no file).
function programArguments(then) {
  var fragment = location.hash.slice(1);
  var named = new URLSearchParams(location.search).get('world');
  var asNamed = function() {
    var world = named ? commandLineWorld(named) : '';
    if (world && !inLibrary(world)) {
      showAddressMessage('The address names the world \'' + world + '\', which is not in the ' +
          'library: Quorvin starts without it, at its world-name prompt after the help page.');
    }
    then(named ? [named] : []);
  };
  if (!ShareLink.isLinkFragment(fragment)) {
    asNamed();
    return;
  }
  addWorldOfLink(fragment, true).then(function(name) {
    if (name) then([name]); else asNamed();
  });
}

// A link put in the address of the page while the program runs: its world
// is added, and the program goes on.
window.addEventListener('hashchange', function() {
  var fragment = location.hash.slice(1);
  if (window.quorvinStarted && ShareLink.isLinkFragment(fragment)) addWorldOfLink(fragment, false);
});
