// The page's service worker: keeps one build of the site in the browser's
// cache, so that a visit without a connection starts the program as the last
// one did (the library is in the browser's storage already). The build
// writes QuorvinSite before this: the build's name, the programs, and each
// file's SHA-256.
//  - Installing, it fetches the site's files (the program the page runs, as
//    it names it in the worker's address; not the other program, nor the
//    converter, which is fetched when first used) and keeps them in a cache
//    named by the build, each checked against the build's digest: a file of
//    another build fails the install, so a cache never mixes two builds.
//  - Every visit takes the site's files from that cache, the network only
//    for a file not kept yet (kept then, if it is of this build).
//  - A new build's worker waits while a page of the old one is open (the
//    browser's rule), then takes over and deletes the caches of the builds
//    before it.
'use strict';

var CachePrefix = 'quorvin-';
var CacheName = CachePrefix + QuorvinSite.build;
var scopePath = new URL(self.registration.scope).pathname;
var program = new URL(self.location.href).searchParams.get('program');

function isSiteFile(name) {
  return Object.prototype.hasOwnProperty.call(QuorvinSite.files, name);
}

// The files kept at install: all but the other program's and those fetched
// on demand.
function installedFiles() {
  var left = QuorvinSite.onDemand.slice();
  ['simd', 'portable'].forEach(function(kind) {
    var other = QuorvinSite.programs[kind];
    if (other && other.name !== program) left.push(other.script, other.module);
  });
  return Object.keys(QuorvinSite.files).filter(function(name) {
    return left.indexOf(name) < 0 && !/\.(gz|br)$/.test(name);
  });
}

function hex(buffer) {
  return Array.prototype.map.call(new Uint8Array(buffer), function(byte) {
    return (byte < 16 ? '0' : '') + byte.toString(16);
  }).join('');
}

// Resolves to whether `response` holds the bytes this build has for `name`.
function ofThisBuild(name, response) {
  if (!response.ok) return Promise.resolve(false);
  return response.clone().arrayBuffer().then(function(bytes) {
    return crypto.subtle.digest('SHA-256', bytes);
  }).then(function(digest) {
    return hex(digest) === QuorvinSite.files[name].sha256;
  });
}

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CacheName).then(function(cache) {
    return Promise.all(installedFiles().map(function(name) {
      // Revalidated with the server, never taken unchecked from the HTTP
      // cache; the page as the folder's address, as a visit asks for it.
      var address = name === 'index.html' ? './' : name;
      return fetch(new Request(address, {cache: 'no-cache'})).then(function(response) {
        return ofThisBuild(name, response).then(function(good) {
          if (!good) throw new Error(name + ' is not the file of build ' + QuorvinSite.build);
          return cache.put(name, response);
        });
      });
    }));
  }).catch(function(error) {
    // Nothing of a failed install is left; the next visit tries again.
    return caches.delete(CacheName).then(function() { throw error; });
  }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.startsWith(CachePrefix) && name !== CacheName;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() {
    return self.clients.claim();
  }));
});

// A file asked for that is not of this build (the server has another): the
// page gets an error rather than a mix of two builds.
function notOfThisBuild(name) {
  return new Response('', {status: 503, statusText: name + ' is of another build'});
}

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.pathname.startsWith(scopePath)) return;
  var name;
  try {
    name = decodeURIComponent(url.pathname.slice(scopePath.length)) || 'index.html';
  } catch (malformed) {
    return;
  }
  if (!isSiteFile(name) || name === 'service_worker.js') return;
  event.respondWith(caches.open(CacheName).then(function(cache) {
    return cache.match(name).then(function(kept) {
      if (kept) return kept;
      return fetch(request).then(function(response) {
        if (!response.ok) return response;
        return ofThisBuild(name, response).then(function(good) {
          if (!good) return notOfThisBuild(name);
          return cache.put(name, response.clone()).then(function() { return response; });
        });
      });
    });
  }));
});
