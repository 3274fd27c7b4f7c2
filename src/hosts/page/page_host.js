// The page's side of the page host (page_host.cpp), linked into the program
// as an Emscripten library (--js-library). Module.quorvinPage holds what these
// share: the canvas's 2D context, the picture the screen is copied into, the
// wake-up of a waiting program and whether a frame may be shown.
// QuorvinWait, QuorvinYield and QuorvinSyncLibrary give the browser the
// processor and come back later: the link names them to Asyncify
// (ASYNCIFY_IMPORTS in CMakeLists.txt), so that the program's stack is kept
// meanwhile.
mergeInto(LibraryManager.library, {
  // Takes the page's <canvas id="screen">; 0 when there is none. At each
  // display refresh asked for, the int at `frame_due` is set to 1.
  QuorvinOpenCanvas: function(frame_due) {
    var canvas = document.getElementById('screen');
    if (!canvas) return 0;
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) return 0;
    canvas.width = 640;
    canvas.height = 480;
    var page = Module['quorvinPage'] = Module['quorvinPage'] || {};
    page.context = context;
    page.image = context.createImageData(640, 480);
    page.frameDue = frame_due;
    page.frameRequested = false;
    page.wake = null;
    return 1;
  },

  // Copies the area (x, y, w, h) of the RGBA picture into the canvas: the rows
  // it spans into the page's picture, and only the area onto the canvas.
  QuorvinPaint: function(rgba, x, y, w, h) {
    var page = Module['quorvinPage'];
    var first = y * 640 * 4;
    var end = (y + h) * 640 * 4;
    page.image.data.set(HEAPU8.subarray(rgba + first, rgba + end), first);
    page.context.putImageData(page.image, 0, 0, x, y, w, h);
  },

  // Asks for the next display refresh; until then no frame is shown. With
  // `wake`, the refresh also wakes a program that waits, to show what it drew.
  QuorvinRequestFrame: function(wake) {
    var page = Module['quorvinPage'];
    if (wake) page.wakeAtFrame = true;
    if (page.frameRequested) return;
    page.frameRequested = true;
    requestAnimationFrame(function() {
      page.frameRequested = false;
      HEAP32[page.frameDue >> 2] = 1;
      if (page.wakeAtFrame && page.wake) page.wake();
      page.wakeAtFrame = false;
    });
  },

  // Wakes a program waiting in QuorvinWait; called when a key came.
  QuorvinWake: function() {
    var page = Module['quorvinPage'];
    if (page && page.wake) page.wake();
  },

  // Gives the browser the processor for up to `ms` milliseconds: until then,
  // or until a key or a requested frame wakes the program, whichever is first.
  QuorvinWait__deps: ['$Asyncify'],
  QuorvinWait: function(ms) {
    return Asyncify.handleAsync(async function() {
      var page = Module['quorvinPage'];
      await new Promise(function(resolve) {
        var timer = setTimeout(done, ms);
        function done() {
          clearTimeout(timer);
          page.wake = null;
          resolve();
        }
        page.wake = done;
      });
    });
  },

  // Lets the browser handle what is pending (keys, a frame) and comes back at
  // once: a message to ourselves is not held back the way short timers are.
  QuorvinYield__deps: ['$Asyncify'],
  QuorvinYield: function() {
    return Asyncify.handleAsync(async function() {
      var page = Module['quorvinPage'];
      if (!page.channel) {
        page.channel = new MessageChannel();
        page.channel.port1.onmessage = function() {
          var resume = page.resume;
          page.resume = null;
          if (resume) resume();
        };
      }
      await new Promise(function(resolve) {
        page.resume = resolve;
        page.channel.port2.postMessage(0);
      });
    });
  },

  QuorvinToggleFullScreen: function() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      var canvas = document.getElementById('screen');
      var target = (canvas && canvas.parentElement) || document.documentElement;
      if (target.requestFullscreen) target.requestFullscreen().catch(function() {});
    }
  },

  // Hands the canvas's picture to the page as a PNG download named `name`.
  QuorvinDownloadScreen: function(name) {
    var file_name = UTF8ToString(name);
    var canvas = document.getElementById('screen');
    if (Module['quorvinScreenshot']) {
      Module['quorvinScreenshot'](canvas, file_name);
    }
  },

  // Writes the library to the browser's storage; 1 once that is done, 0 when
  // the storage refused it.
  QuorvinSyncLibrary__deps: ['$Asyncify', '$FS'],
  QuorvinSyncLibrary: function() {
    return Asyncify.handleAsync(async function() {
      return await new Promise(function(resolve) {
        try {
          var page = Module['quorvinPage'] = Module['quorvinPage'] || {};
          page.libraryChanged = false;
          FS.syncfs(false, function(error) { resolve(error ? 0 : 1); });
        } catch (error) {
          resolve(0);
        }
      });
    });
  },

  // Whether a file of the library was written, renamed or removed since the
  // library was last persisted (the page watches the file system for that).
  QuorvinLibraryChanged: function() {
    var page = Module['quorvinPage'];
    return page && page.libraryChanged ? 1 : 0;
  },

  // Hands the keyboard's focus from the screen to the rest of the page, to
  // where the page says (else away from the screen).
  QuorvinLeaveScreen: function() {
    if (Module['quorvinLeaveScreen']) {
      Module['quorvinLeaveScreen']();
    } else {
      var canvas = document.getElementById('screen');
      if (canvas) canvas.blur();
    }
  },

  // Tells the page which bytes a key press put into the key stream, for those
  // that follow the program's input (the page's tests).
  QuorvinKeyBytesQueued: function(bytes, count) {
    if (Module['quorvinKeyBytesQueued']) {
      Module['quorvinKeyBytesQueued'](Array.from(HEAPU8.subarray(bytes, bytes + count)));
    }
  },

  QuorvinEnded: function(code) {
    if (Module['quorvinEnded']) Module['quorvinEnded'](code);
  },
});
