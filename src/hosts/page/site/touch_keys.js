// The PC keys on the page, for touch screens (shown there from the start, and
// anywhere with the Keys button): a bar of the keys the program uses, and a
// text field that brings up the device's own keyboard for world names and
// the dialog's answers. A tap, and what is typed in the field, reach the
// program as key presses on its screen, on the way the keyboard's keys take
// (the browser backend and its key table), so each gives the bytes of the PC
// key. A key held down repeats as a held key does.
'use strict';

var TouchKeys = (function() {
  // A held key repeats after this long, this often (a PC keyboard's own
  // delay, at the rate of a typical keyboard today).
  var RepeatDelayMs = 500;
  var RepeatIntervalMs = 33;

  // Each key: its name (the button's accessible name), its face where that
  // differs, the KeyboardEvent code and key of the PC key, and its place in
  // the bar's grid (page.css).
  var BarKeys = [
    {name: 'Esc', code: 'Escape', key: 'Escape', area: 'esc'},
    {name: 'H', code: 'KeyH', key: 'h', area: 'h'},
    {name: 'E', code: 'KeyE', key: 'e', area: 'e'},
    {name: 'R', code: 'KeyR', key: 'r', area: 'r'},
    {name: 'C', code: 'KeyC', key: 'c', area: 'c'},
    {name: 'S', code: 'KeyS', key: 's', area: 's'},
    {name: 'Y', code: 'KeyY', key: 'y', area: 'y'},
    {name: 'N', code: 'KeyN', key: 'n', area: 'n'},
    {name: '+', code: 'NumpadAdd', key: '+', area: 'plus'},
    {name: '\u2212', code: 'Minus', key: '-', area: 'minus'},
    {name: 'Home', code: 'Home', key: 'Home', area: 'home'},
    {name: 'End', code: 'End', key: 'End', area: 'end'},
    {name: 'Up', face: '\u2191', code: 'ArrowUp', key: 'ArrowUp', area: 'up'},
    {name: 'Del', code: 'Delete', key: 'Delete', area: 'del'},
    {name: 'Backspace', face: '\u232b', code: 'Backspace', key: 'Backspace', area: 'bksp'},
    {name: 'Space', code: 'Space', key: ' ', area: 'space'},
    {name: 'Left', face: '\u2190', code: 'ArrowLeft', key: 'ArrowLeft', area: 'left'},
    {name: 'Down', face: '\u2193', code: 'ArrowDown', key: 'ArrowDown', area: 'down'},
    {name: 'Right', face: '\u2192', code: 'ArrowRight', key: 'ArrowRight', area: 'right'},
    {name: 'Enter', code: 'Enter', key: 'Enter', area: 'enter'},
  ];
  // Keys of the device's keyboard that the field passes on as they are
  // (its characters come as text).
  var FieldKeys = ['Enter', 'Backspace', 'Delete', 'Escape', 'ArrowUp', 'ArrowDown',
                   'ArrowLeft', 'ArrowRight', 'Home', 'End'];
  var FieldEdits = {
    deleteContentBackward: {code: 'Backspace', key: 'Backspace'},
    deleteContentForward: {code: 'Delete', key: 'Delete'},
    insertLineBreak: {code: 'Enter', key: 'Enter'},
    insertParagraph: {code: 'Enter', key: 'Enter'},
  };

  var canvas = document.getElementById('screen');
  var bar = document.getElementById('touch-keys');
  var grid = document.getElementById('touch-key-grid');
  var field = document.getElementById('type-field');
  var showButton = document.getElementById('show-keys');
  var statusLine = document.getElementById('status');

  var touchSeen = window.matchMedia('(pointer: coarse)').matches;

  // One key press on the screen, as the keyboard's key would give it.
  function press(key, repeat, modifiers) {
    modifiers = modifiers || {};
    canvas.dispatchEvent(new KeyboardEvent('keydown', {
      code: key.code, key: key.key, repeat: Boolean(repeat), bubbles: true, cancelable: true,
      shiftKey: Boolean(modifiers.shiftKey), ctrlKey: Boolean(modifiers.ctrlKey),
      altKey: Boolean(modifiers.altKey),
    }));
  }

  // Typed text, one key press per character; a line break is Enter.
  function typeText(text) {
    Array.from((text || '').replace(/\r\n?/g, '\n')).forEach(function(character) {
      if (character === '\n') press({code: 'Enter', key: 'Enter'});
      else press({code: '', key: character});
    });
  }

  // The key held down: its button, its pointer and its timer (the delay,
  // then the repeats).
  var held = null;
  function release() {
    if (!held) return;
    clearTimeout(held.timer);
    clearInterval(held.timer);
    held.button.classList.remove('held');
    held = null;
  }

  function makeKeyButton(key) {
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = key.face || key.name;
    if (key.face) button.setAttribute('aria-label', key.name);
    button.style.gridArea = key.area;
    // A tap presses the key at once, and keeps the focus where it was (the
    // screen, or the field with the device's keyboard up).
    button.addEventListener('pointerdown', function(event) {
      if (event.button !== 0) return;
      event.preventDefault();
      if (event.pointerType === 'touch') noticeTouch();
      release();
      try {
        button.setPointerCapture(event.pointerId);
      } catch (error) {
        // a pointer the browser does not track: the key is released at its end anyway
      }
      press(key, false);
      held = {button: button, pointer: event.pointerId};
      button.classList.add('held');
      held.timer = setTimeout(function() {
        if (!held || held.button !== button) return;
        held.timer = setInterval(function() { press(key, true); }, RepeatIntervalMs);
      }, RepeatDelayMs);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function(type) {
      button.addEventListener(type, function(event) {
        if (held && held.button === button && held.pointer === event.pointerId) release();
      });
    });
    // The keyboard's Enter or Space on the button, or an assistive tool's
    // click, presses the key once; a pointer's click pressed it already.
    button.addEventListener('click', function(event) {
      if (event.detail === 0) press(key, false);
    });
    return button;
  }

  function makeKeyboardButton() {
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = '\u2328';
    button.setAttribute('aria-label', 'Keyboard');
    button.title = 'The device\'s keyboard, to type names and answers';
    button.style.gridArea = 'kbd';
    // Focusing the field within the tap is what brings the keyboard up.
    button.addEventListener('click', function() {
      field.focus();
    });
    button.addEventListener('pointerdown', function(event) {
      if (event.pointerType === 'touch') noticeTouch();
    });
    return button;
  }

  BarKeys.forEach(function(key) { grid.appendChild(makeKeyButton(key)); });
  grid.appendChild(makeKeyboardButton());
  bar.addEventListener('contextmenu', function(event) { event.preventDefault(); });
  window.addEventListener('blur', release);

  // The field stays empty: what it is given goes to the program at once,
  // except a word the device's keyboard still composes, which goes once the
  // keyboard lets go of it.
  field.addEventListener('keydown', function(event) {
    if (event.isComposing || event.keyCode === 229) return;
    if (FieldKeys.indexOf(event.key) < 0) return;
    event.preventDefault();
    press({code: event.code || event.key, key: event.key}, event.repeat, event);
  });
  field.addEventListener('beforeinput', function(event) {
    if (event.isComposing || !event.cancelable) return;
    if (event.inputType === 'insertText') {
      event.preventDefault();
      typeText(event.data);
    } else if (FieldEdits[event.inputType]) {
      event.preventDefault();
      press(FieldEdits[event.inputType]);
    }
  });
  field.addEventListener('compositionend', function(event) {
    typeText(event.data);
    field.value = '';
  });
  // Whatever reached the field all the same (pasted text, a keyboard that
  // gives no cancelable input) goes now.
  field.addEventListener('input', function(event) {
    if (event.isComposing || field.value === '') return;
    typeText(field.value);
    field.value = '';
  });

  // How the page says the program is played.
  function howToType() {
    return touchSeen ? 'tap the keys below' : 'type on the keyboard';
  }

  function showKeys(shown) {
    bar.hidden = !shown;
    showButton.setAttribute('aria-pressed', String(shown));
    if (!shown) release();
    ScreenFit.fit();
  }

  // The keys shown or hidden, the screen takes the keyboard again.
  showButton.addEventListener('click', function() {
    showKeys(bar.hidden);
    canvas.focus({preventScroll: true});
  });

  // The first touch shows the keys (a touch screen on a laptop, say), and
  // the page's text says to tap them.
  function noticeTouch() {
    if (touchSeen) return;
    touchSeen = true;
    showKeys(true);
    document.body.classList.add('touch');
    var running = 'Quorvin is running: ';
    if (statusLine.textContent.startsWith(running)) {
      statusLine.textContent = running + howToType() + '.';
    }
  }
  document.addEventListener('pointerdown', function(event) {
    if (event.pointerType === 'touch') noticeTouch();
  }, true);

  if (touchSeen) document.body.classList.add('touch');
  showKeys(touchSeen);

  return {howToType: howToType, showKeys: showKeys};
})();
