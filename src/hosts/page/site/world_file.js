// World files read as the program reads them, and written as it writes them,
// for the page's links: a world is checked before a link is made of it and
// before a link's world is kept, and a file too large for a link travels as
// the world the program would write.
'use strict';

var WorldFile = (function() {
  var CarriageReturn = 0x0d;
  var LineFeed = 0x0a;
  var EndOfText = 0x1a;
  // A number token is cut after this many bytes; the rest stays in the text.
  var LongestNumberToken = 32;
  // A world has fewer cells than this, and is drawn with square cells of at
  // least one pixel on the screen: 639 pixels across, 471 above the status line.
  var GridCellLimit = 65528;
  var ScreenMaxX = 639;
  var WorldAreaHeight = 471;

  // The text reader of the world file format: CR ends a line and an LF right
  // after it belongs to that line end; in a file with no CR anywhere an LF
  // ends a line instead (elsewhere a lone LF is an ordinary byte); 0x1A, or
  // no byte left, ends the text.
  function TextReader(bytes) {
    this.bytes = bytes;
    this.at = 0;
    this.lineFeedEnds = bytes.indexOf(CarriageReturn) < 0;
    this.malformed = false;
  }
  TextReader.prototype.peek = function() {
    return !this.malformed && this.at < this.bytes.length ? this.bytes[this.at] : -1;
  };
  TextReader.prototype.take = function() {
    ++this.at;
  };
  TextReader.prototype.isLineEnd = function(byte) {
    return byte === CarriageReturn || (byte === LineFeed && this.lineFeedEnds);
  };
  TextReader.prototype.atEnd = function() {
    var next = this.peek();
    return next < 0 || next === EndOfText;
  };
  TextReader.prototype.atLineEnd = function() {
    var next = this.peek();
    return next < 0 || next === EndOfText || this.isLineEnd(next);
  };
  TextReader.prototype.readByte = function() {
    var next = this.peek();
    if (next < 0) return EndOfText;
    this.take();
    return next;
  };
  TextReader.prototype.skipLine = function() {
    for (;;) {
      var next = this.peek();
      if (next < 0 || next === EndOfText) return;
      var lineEnd = this.isLineEnd(next);
      this.take();
      if (next === CarriageReturn) {
        if (this.peek() === LineFeed) this.take();
        return;
      }
      if (lineEnd) return;
    }
  };
  // Skips blanks, control bytes and line ends, then reads one token of at
  // most 32 bytes above 0x20 as a signed 32-bit number: an optional sign,
  // then decimal digits or "$" and hexadecimal ones. 0 when the text ends
  // first; any other token marks the text malformed and reads as 0.
  TextReader.prototype.readNumber = function() {
    var next;
    for (;;) {
      next = this.peek();
      if (next < 0 || next === EndOfText) return 0;
      if (next > 0x20) break;
      this.take();
    }
    var token = [];
    while (token.length < LongestNumberToken) {
      next = this.peek();
      if (next < 0 || next <= 0x20) break;
      token.push(next);
      this.take();
    }
    var value = numberValue(token);
    if (value === null) {
      this.malformed = true;
      return 0;
    }
    return value;
  };

  function numberValue(token) {
    var at = 0;
    var negative = false;
    if (token[at] === 0x2b || token[at] === 0x2d) {
      negative = token[at] === 0x2d;
      ++at;
    }
    var base = 10;
    if (token[at] === 0x24) {
      base = 16;
      ++at;
    }
    if (at === token.length) return null;
    var limit = base === 16 ? 0xffffffff : (negative ? 0x80000000 : 0x7fffffff);
    var magnitude = 0;
    for (; at < token.length; ++at) {
      var c = token[at];
      var digit;
      if (c >= 0x30 && c <= 0x39) {
        digit = c - 0x30;
      } else if (base === 16 && c >= 0x41 && c <= 0x46) {
        digit = c - 0x41 + 10;
      } else if (base === 16 && c >= 0x61 && c <= 0x66) {
        digit = c - 0x61 + 10;
      } else {
        return null;
      }
      magnitude = magnitude * base + digit;
      if (magnitude > limit) return null;
    }
    // Two's complement: a hexadecimal pattern is taken as signed before the
    // minus sign negates it.
    var pattern = magnitude | 0;
    return negative ? (-pattern) | 0 : pattern;
  }

  function low16(value) {
    return value & 0xffff;
  }

  // The side in pixels of a w x h world's square cells; 0 when it does not fit.
  function cellSize(w, h) {
    if (w === 0 || h === 0) return 0;
    return Math.min(Math.floor(ScreenMaxX / w), Math.floor(WorldAreaHeight / h));
  }

  // The world the bytes of a world file hold, read as the program reads it:
  // {world: {width, height, generation, delay, style, live}} where live has a
  // byte per cell, row by row; or {problem: why the program would not run
  // it, a phrase to end a sentence with}.
  function read(bytes) {
    var reader = new TextReader(bytes);
    var malformed = {problem: 'its header holds a malformed number'};
    var width = low16(reader.readNumber());
    reader.skipLine();
    if (reader.malformed) return malformed;
    var height = low16(reader.readNumber());
    reader.skipLine();
    if (reader.malformed) return malformed;
    var generation = reader.readNumber();
    reader.skipLine();
    if (reader.malformed) return malformed;
    var cells = width * height;
    if (cells === 0 || cells >= GridCellLimit) {
      return {problem: 'its world of ' + width + ' x ' + height + ' cells is ' +
          (cells === 0 ? 'empty' : 'too large') + ' (a world has at least one cell ' +
          'and fewer than ' + GridCellLimit + ')'};
    }
    var delay = low16(reader.readNumber());
    reader.skipLine();
    if (reader.malformed) return malformed;
    var styleByte = reader.readByte();
    reader.skipLine();
    if (cellSize(width, height) === 0) {
      return {problem: 'its world of ' + width + ' x ' + height + ' cells does not fit the ' +
          'screen (at most ' + ScreenMaxX + ' across and ' + WorldAreaHeight + ' down)'};
    }
    var style = styleByte === 0x53 || styleByte === 0x73 ? 'Status' :
        styleByte === 0x43 || styleByte === 0x63 ? 'Cross' : 'Block';
    reader.skipLine();  // the title line, never compared
    var live = new Uint8Array(cells);
    for (var y = 0; y < height && !reader.atEnd(); ++y) {
      for (var x = 0; x < width; ++x) {
        if (reader.atLineEnd() || reader.atEnd()) break;
        if (reader.readByte() !== 0x20) live[y * width + x] = 1;
      }
      reader.skipLine();
    }
    return {world: {width: width, height: height, generation: generation, delay: delay,
                    style: style, live: live}};
  }

  // The bytes of the world file for `world`, as the program writes it.
  function format(world) {
    var header = world.width + '\t: World size X\r\n' + world.height + '\t: World size Y\r\n' +
        world.generation + '\t: Generation\r\n' + world.delay + '\t: Step delay\r\n' +
        world.style + '\t: Drawing mode\r\nThe world itself:\r\n';
    var bytes = new Uint8Array(header.length + world.height * (world.width + 2));
    for (var i = 0; i < header.length; ++i) bytes[i] = header.charCodeAt(i);
    var at = header.length;
    for (var y = 0; y < world.height; ++y) {
      for (var x = 0; x < world.width; ++x) bytes[at++] = world.live[y * world.width + x] ? 0x2a : 0x20;
      bytes[at++] = CarriageReturn;
      bytes[at++] = LineFeed;
    }
    return bytes;
  }

  return {read: read, format: format};
})();
