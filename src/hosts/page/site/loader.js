// Loads the program for the page: chooses the build this browser runs (the
// vector kernels on WebAssembly SIMD, else the portable ones), fetches its
// script and its module at once, showing how many bytes have come of how
// many, and hands them to the page's Module. Whatever stops the start -- a
// file the server does not send, no connection, no WebAssembly, a damaged
// file, nothing happening for a while -- ends in one plain sentence that
// says what failed and what to do, with a Retry button, instead of the
// toolchain's message. Once the program runs, the site is kept for visits
// without a connection (service_worker.js), and the page says when a new
// build of it has been fetched.
// The build writes QuorvinPrograms before this (src/hosts/page/make_site.cmake).
'use strict';

(function() {
  // With no sign of progress for this long, the start is taken as stalled.
  var StallSeconds = 8;
  // A module of one function using a SIMD instruction (i8x16.splat): valid
  // only where the browser has WebAssembly SIMD.
  var SimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                                  10, 8, 1, 6, 0, 65, 0, 253, 15, 11]);
  var Reasons = {400: 'Bad Request', 401: 'Unauthorized', 403: 'Forbidden', 404: 'Not Found',
                 410: 'Gone', 429: 'Too Many Requests', 500: 'Internal Server Error',
                 502: 'Bad Gateway', 503: 'Service Unavailable', 504: 'Gateway Timeout'};

  var statusLine = document.getElementById('status');
  var loading = document.getElementById('loading');
  var bar = document.getElementById('load-progress');
  var amount = document.getElementById('load-amount');
  var retry = document.getElementById('retry');
  var note = document.getElementById('site-note');

  var program = null;
  var failure = null;    // the sentence shown, once the start is given up
  var stalled = false;   // the stall's sentence is shown; the start may still come
  var started = false;
  var pageFileMissing = false;
  var watchdog = null;
  var phase = 'fetching';
  var fetched = {};
  var total = 0;

  function show(sentence) {
    statusLine.textContent = sentence;
    loading.hidden = true;
    retry.hidden = false;
  }

  // Gives the start up, saying why; the first reason given is the one shown.
  function fail(sentence, detail) {
    if (failure || started) return;
    failure = sentence;
    clearTimeout(watchdog);
    if (detail) console.error('Quorvin could not start:', detail);
    show(sentence);
    window.quorvinLoadFailure = sentence;
  }

  function notSent(name, status) {
    var answer = Reasons[status] ? status + ' ' + Reasons[status] : 'status ' + status;
    return 'Quorvin could not start: the server did not send the file ' + name + ' (it answered ' +
        answer + '); Retry, and if that fails too, tell whoever runs the site.';
  }

  function notArrived(name) {
    return 'Quorvin could not start: the file ' + name + ' did not arrive (no connection to the ' +
        'server?); check the connection, then Retry.';
  }

  function damaged(name) {
    return 'Quorvin could not start: the file ' + name + ' arrived damaged or from another version ' +
        'of the site; Retry, and if that fails too, tell whoever runs the site.';
  }

  var NoWebAssembly = 'Quorvin cannot run in this browser: it needs WebAssembly, which is missing ' +
      'or switched off here; switch it on or use a current browser, then Retry.';
  var ScriptError = 'Quorvin could not start: the page\'s scripts stopped with an error; Retry, ' +
      'and if that fails too, tell whoever runs the site.';

  function fileName(address) {
    var path = new URL(address, location.href).pathname;
    return decodeURIComponent(path.slice(path.lastIndexOf('/') + 1)) || 'index.html';
  }

  // Starts (again) the wait after which the start counts as stalled.
  function alive() {
    clearTimeout(watchdog);
    if (started || failure) return;
    watchdog = setTimeout(function() {
      if (started || failure) return;
      stalled = true;
      show(phase === 'fetching' ?
          'Quorvin could not start: nothing more of it has come in ' + StallSeconds + ' seconds ' +
          '(a slow or broken connection?); Retry when the connection is better.' :
          'Quorvin did not start within ' + StallSeconds + ' seconds of having its files (the ' +
          'browser may be busy, or another window of Quorvin may hold its storage); close other ' +
          'Quorvin windows, then Retry.');
      window.quorvinLoadFailure = statusLine.textContent;
    }, StallSeconds * 1000);
  }

  function showProgress() {
    var count = 0;
    Object.keys(fetched).forEach(function(name) { count += fetched[name]; });
    bar.max = total;
    bar.value = Math.min(count, total);
    amount.textContent = Math.round(count / 1024) + ' of ' + Math.round(total / 1024) + ' KB';
  }

  // What a failed page file (a script or style sheet of the page) was: asks
  // the server again for the status it answers.
  function pageFileFailed(address) {
    var name = fileName(address);
    pageFileMissing = true;
    fetch(address, {method: 'HEAD', cache: 'no-store'}).then(function(response) {
      fail(response.ok ? damaged(name) : notSent(name, response.status));
    }, function() {
      fail(notArrived(name));
    });
  }

  // The page's scripts and style sheets failing to load.
  window.addEventListener('error', function(event) {
    var element = event.target;
    if (!element || element === window || started) return;
    if (element.tagName === 'SCRIPT' && element.src) pageFileFailed(element.src);
    if (element.tagName === 'LINK' && element.rel === 'stylesheet') pageFileFailed(element.href);
  }, true);
  // A script stopping with an error, or the runtime giving up, before the start.
  // (A file that did not load explains the errors of those after it.)
  window.addEventListener('error', function(event) {
    if (event.target === window && !started && !pageFileMissing) fail(ScriptError, event.message);
  });
  window.addEventListener('unhandledrejection', function(event) {
    if (!started && !pageFileMissing) fail(ScriptError, event.reason);
  });

  // Fetches `name`, counting its bytes as they come; resolves to the
  // response, of which a copy is read to count (`keep` reads the body
  // itself: then it resolves to the bytes).
  function fetchCounted(name, keep) {
    fetched[name] = 0;
    return fetch(name).then(function(response) {
      if (!response.ok) throw {sentence: notSent(name, response.status)};
      var counted = keep ? response : response.clone();
      var chunks = [];
      var reader = counted.body && counted.body.getReader ? counted.body.getReader() : null;
      if (!reader) {
        return counted.arrayBuffer().then(function(buffer) {
          fetched[name] = buffer.byteLength;
          showProgress();
          alive();
          return keep ? new Uint8Array(buffer) : response;
        });
      }
      var read = function() {
        return reader.read().then(function(part) {
          if (part.done) return;
          fetched[name] += part.value.byteLength;
          if (keep) chunks.push(part.value);
          showProgress();
          alive();
          return read();
        });
      };
      var whole = read().then(function() {
        if (!keep) return response;
        var bytes = new Uint8Array(fetched[name]);
        var at = 0;
        chunks.forEach(function(chunk) {
          bytes.set(chunk, at);
          at += chunk.byteLength;
        });
        return bytes;
      });
      return keep ? whole : (whole.catch(function() {}), response);
    }).catch(function(error) {
      throw error && error.sentence ? error : {sentence: notArrived(name), detail: error};
    });
  }

  // Compiles the module as it comes where the browser can.
  function compileModule(name) {
    return fetchCounted(name, false).then(function(response) {
      var type = response.headers.get('Content-Type') || '';
      if (WebAssembly.compileStreaming && type.split(';')[0].trim() === 'application/wasm') {
        return WebAssembly.compileStreaming(response);
      }
      return response.arrayBuffer().then(function(bytes) { return WebAssembly.compile(bytes); });
    }).catch(function(error) {
      if (error && error.sentence) throw error;
      // A module the browser cannot compile, or one cut off on the way.
      var bad = error instanceof WebAssembly.CompileError;
      throw {sentence: bad ? damaged(name) : notArrived(name), detail: error};
    });
  }

  function failWith(error) {
    fail(error && error.sentence ? error.sentence : ScriptError, error && (error.detail || error));
  }

  function whenPageReady() {
    if (document.readyState !== 'loading') return Promise.resolve();
    return new Promise(function(resolve) {
      document.addEventListener('DOMContentLoaded', function() { resolve(); });
    });
  }

  // A style sheet of the page that did not load (its failure came before
  // this script ran): it has no rules.
  function missingStyleSheet() {
    var links = document.querySelectorAll('link[rel="stylesheet"]');
    for (var i = 0; i < links.length; ++i) {
      var sheet = links[i].sheet;
      var rules = 0;
      try {
        rules = sheet ? sheet.cssRules.length : 0;
      } catch (elsewhere) {
        rules = 1;  // from another site: not to be read, and not the page's
      }
      if (rules === 0) return links[i].href;
    }
    return null;
  }

  function whenStarted() {
    started = true;
    clearTimeout(watchdog);
    loading.hidden = true;
    if (stalled) retry.hidden = true;
    window.quorvinLoadFailure = undefined;
    keepForOffline();
  }

  function run(scriptBytes, compiled) {
    if (failure || pageFileMissing) return;
    var sheet = missingStyleSheet();
    if (sheet) {
      pageFileFailed(sheet);
      return;
    }
    if (typeof Module !== 'object') {
      fail(ScriptError, 'the page defined no Module');
      return;
    }
    phase = 'starting';
    alive();
    statusLine.textContent = 'Quorvin is starting…';
    var pageStarted = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = function() {
      whenStarted();
      if (pageStarted) pageStarted.apply(this, arguments);
    };
    Module.onAbort = function(what) {
      if (!started) fail(ScriptError, what);
    };
    Module.instantiateWasm = function(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then(function(instance) {
        alive();
        receive(instance, compiled);
      }, function(error) {
        fail(damaged(program.module), error);
      });
      return {};
    };
    var script = document.createElement('script');
    script.textContent = new TextDecoder().decode(scriptBytes) + '\n//# sourceURL=' + program.script;
    document.body.appendChild(script);
  }

  // Keeps the site for visits without a connection, and says so.
  function keepForOffline() {
    var workers = navigator.serviceWorker;
    if (!workers) return;
    var Kept = 'Quorvin is kept in this browser: it starts without a connection too.';
    var NewBuild = 'A new version of Quorvin has been fetched: it starts once every page of ' +
        'Quorvin was closed.';
    var updating = Boolean(workers.controller);
    if (updating) note.textContent = Kept;
    workers.register('service_worker.js?program=' + encodeURIComponent(program.name))
        .then(function(registration) {
          var watch = function(worker) {
            if (!worker) return;
            worker.addEventListener('statechange', function() {
              if (worker.state === 'installed' && updating) note.textContent = NewBuild;
              if (worker.state === 'activated' && !updating) note.textContent = Kept;
            });
          };
          watch(registration.installing);
          registration.addEventListener('updatefound', function() { watch(registration.installing); });
          if (registration.waiting && updating) note.textContent = NewBuild;
        }, function(error) {
          console.warn('Quorvin is not kept for visits without a connection:', error);
        });
  }

  function begin() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail(NoWebAssembly);
      return;
    }
    var programs = QuorvinPrograms;
    var simd = false;
    try {
      simd = Boolean(programs.simd) && WebAssembly.validate(SimdProbe);
    } catch (refused) {
      simd = false;
    }
    program = simd ? programs.simd : programs.portable;
    total = program.scriptBytes + program.moduleBytes;
    loading.hidden = false;
    showProgress();
    alive();
    var script = fetchCounted(program.script, true);
    var compiled = compileModule(program.module);
    Promise.all([script, compiled, whenPageReady()]).then(function(parts) {
      run(parts[0], parts[1]);
    }, failWith);
  }

  begin();
})();
