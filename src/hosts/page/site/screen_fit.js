// How large Quorvin's screen is drawn. Its 640 x 480 pixels are fitted, in
// device pixels, to the room the window leaves above the controls under the
// screen (and beside or below the on-screen keys, when they are shown): the
// largest whole multiple that fits, so that every pixel of the screen is
// equally wide at any display scaling. Where a whole multiple would leave
// the screen small (a phone, where one device pixel is a fraction of a CSS
// pixel), the screen fills the room instead, each pixel scaled to its
// nearest device pixels. Fitted again whenever the window, its orientation,
// its pixel ratio or full screen changes.
'use strict';

var ScreenFit = (function() {
  var ScreenWidth = 640;
  var ScreenHeight = 480;
  // A whole multiple is kept while it is at least this share of the largest
  // size that fits...
  var WholeShareLeast = 0.8;
  // ...or while each screen pixel is at least this many CSS pixels wide, the
  // size at which the screen's 8 x 8 letters are still easily read.
  var WholePixelLeastCss = 0.75;
  // CSS pixels kept free under the controls, and between the screen and
  // the keys beside it.
  var BottomMargin = 8;
  var KeysGap = 8;

  var canvas = document.getElementById('screen');
  var frame = document.getElementById('screen-frame');
  var keys = document.getElementById('touch-keys');
  var controls = document.getElementById('screen-controls');

  // The screen's size in device pixels, {width, height}, for a room of
  // `width` x `height` device pixels, `ratio` device pixels to the CSS pixel.
  function chooseSize(width, height, ratio) {
    var fit = Math.min(width / ScreenWidth, height / ScreenHeight);
    var whole = Math.floor(fit);
    if (whole >= 1 && (whole / fit >= WholeShareLeast || whole / ratio >= WholePixelLeastCss)) {
      return {width: ScreenWidth * whole, height: ScreenHeight * whole};
    }
    var filled = Math.max(4, Math.floor(ScreenWidth * fit / 4) * 4);
    return {width: filled, height: filled * ScreenHeight / ScreenWidth};
  }

  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  // A length of `devicePixels` device pixels, for a style.
  function cssLength(devicePixels, ratio) {
    return devicePixels / ratio + 'px';
  }

  // The offset in device pixels, from an edge at `start` (CSS pixels), that
  // centres `size` in `room` (device pixels) on a whole device pixel.
  function alignedOffset(start, room, size, ratio) {
    var first = start * ratio;
    return Math.round(first + Math.max(0, room - size) / 2) - first;
  }

  var lastWidth = -1;

  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var full = fullScreenElement() === frame;
    var keysShown = !keys.hidden;
    frame.classList.remove('keys-beside');
    var frameBox = frame.getBoundingClientRect();
    var top = full ? 0 : frameBox.top + window.scrollY;
    var roomWidth = full ? window.innerWidth : frame.clientWidth;
    var roomHeight = window.innerHeight - top -
        (full ? 0 : controls.offsetHeight + BottomMargin);
    // The keys below the screen, or beside it where that leaves it larger.
    var layouts = [{beside: false, width: roomWidth, height: roomHeight}];
    if (keysShown) {
      layouts[0].height -= keys.offsetHeight;
      frame.classList.add('keys-beside');
      var besideWidth = keys.offsetWidth + KeysGap;
      if (keys.offsetHeight <= roomHeight) {
        layouts.push({beside: true, width: roomWidth - besideWidth, height: roomHeight,
                      keysWidth: besideWidth});
      }
    }
    var best = null;
    layouts.forEach(function(layout) {
      layout.size = chooseSize(Math.max(0, layout.width) * ratio,
                               Math.max(0, layout.height) * ratio, ratio);
      if (!best || layout.size.width > best.size.width) best = layout;
    });
    frame.classList.toggle('keys-beside', best.beside);
    canvas.style.width = cssLength(best.size.width, ratio);
    canvas.style.height = cssLength(best.size.height, ratio);
    // The screen's corner on a whole device pixel, the screen (with the
    // keys beside it) centred across the room, and in full screen also down it.
    var group = best.size.width + (best.beside ? best.keysWidth * ratio : 0);
    canvas.style.marginLeft = cssLength(
        alignedOffset(frameBox.left + window.scrollX, roomWidth * ratio, group, ratio), ratio);
    var below = best.beside ? 0 : (keysShown ? keys.offsetHeight : 0);
    canvas.style.marginTop = cssLength(full ?
        alignedOffset(0, window.innerHeight * ratio, best.size.height + below * ratio, ratio) :
        alignedOffset(top, 0, 0, ratio), ratio);
    lastWidth = document.documentElement.clientWidth;
  }

  // Fits once per frame at most, however many changes come.
  var fitPending = false;
  function fitSoon() {
    if (fitPending) return;
    fitPending = true;
    requestAnimationFrame(function() {
      fitPending = false;
      fit();
    });
  }

  // A change of the pixel ratio (the browser's zoom, a window moved to
  // another display) is seen as a change of the resolution the window
  // matches; the query is made anew for each ratio.
  function watchPixelRatio() {
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function() {
      if (query.removeEventListener) query.removeEventListener('change', changed);
      else query.removeListener(changed);
      fitSoon();
      watchPixelRatio();
    };
    if (query.addEventListener) query.addEventListener('change', changed);
    else query.addListener(changed);
  }

  window.addEventListener('resize', fitSoon);
  window.addEventListener('orientationchange', fitSoon);
  document.addEventListener('fullscreenchange', fit);
  document.addEventListener('webkitfullscreenchange', fit);
  // A scroll bar that comes or goes changes the room without a resize. The
  // observer only asks for a look in the next frame: measuring the page in
  // its callback would lay it out again while sizes are being delivered.
  var widthLookPending = false;
  if (window.ResizeObserver) {
    new ResizeObserver(function() {
      if (widthLookPending) return;
      widthLookPending = true;
      requestAnimationFrame(function() {
        widthLookPending = false;
        if (document.documentElement.clientWidth !== lastWidth) fit();
      });
    }).observe(document.body);
  }
  watchPixelRatio();
  fit();

  return {fit: fit};
})();
