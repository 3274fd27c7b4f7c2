// The keyboard's focus and the screen. Keys reach the program only while its
// screen has the focus: it has it when the page opens, and again when it is
// clicked or tapped. While it has it, every key of the PC goes to the
// program, Tab included; F6 hands the focus on to the rest of the page, to
// the first control after the screen and its keys (the browser backend asks
// for that). The Full screen button shows the screen, with the keys under
// it, on the whole display, where the screen keeps Esc if the browser lets
// it.
'use strict';

(function() {
  var canvas = document.getElementById('screen');
  var frame = document.getElementById('screen-frame');
  var fullScreenButton = document.getElementById('full-screen');

  function focusScreen() {
    canvas.focus({preventScroll: true});
  }

  canvas.addEventListener('focus', function() { frame.classList.add('screen-focused'); });
  canvas.addEventListener('blur', function() { frame.classList.remove('screen-focused'); });

  // The frame's black margins around the screen count as the screen.
  frame.addEventListener('pointerdown', function(event) {
    if (event.target !== frame) return;
    event.preventDefault();
    focusScreen();
  });

  // The first control of the page after the screen and its keys that can
  // be seen.
  function firstControlAfterScreen() {
    var controls = document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]');
    for (var i = 0; i < controls.length; ++i) {
      var control = controls[i];
      if (control.tabIndex < 0 || control.disabled || frame.contains(control)) continue;
      if (!(frame.compareDocumentPosition(control) & Node.DOCUMENT_POSITION_FOLLOWING)) continue;
      if (control.getClientRects().length === 0) continue;
      return control;
    }
    return null;
  }

  // Module is page.js's; without it (a file the server did not send) the
  // loader says what failed, and the program never starts.
  if (typeof Module === 'object') {
    Module.quorvinLeaveScreen = function() {
      var next = firstControlAfterScreen();
      if (next) next.focus();
      else canvas.blur();
    };
  }

  // In full screen a browser takes Esc to leave it, and the program never
  // sees the key. Where the browser lets a page keep Esc (the Keyboard Lock
  // API, in Chromium's browsers), the screen in full screen keeps it: Esc
  // goes to the program, and holding Esc down leaves full screen. Other
  // browsers keep Esc.
  function keepEscapeInFullScreen() {
    var keyboard = navigator.keyboard;
    if (!keyboard || !keyboard.lock) return;
    var full = (document.fullscreenElement || document.webkitFullscreenElement) === frame;
    if (full) {
      keyboard.lock(['Escape']).catch(function() {});
    } else {
      keyboard.unlock();
    }
  }
  document.addEventListener('fullscreenchange', keepEscapeInFullScreen);
  document.addEventListener('webkitfullscreenchange', keepEscapeInFullScreen);

  var fullScreenKnown = document.fullscreenEnabled || document.webkitFullscreenEnabled;
  // Where the browser shows no element on the whole display (a phone's,
  // say), the button would do nothing.
  fullScreenButton.hidden = !fullScreenKnown;
  fullScreenButton.addEventListener('click', function() {
    var request = frame.requestFullscreen || frame.webkitRequestFullscreen;
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else if (request) {
      var asked = request.call(frame);
      if (asked && asked.catch) asked.catch(function() {});
    }
    focusScreen();
  });

  focusScreen();
})();
