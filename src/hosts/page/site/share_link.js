// Links that carry a world: the file's name and bytes, compressed, in the
// address's fragment (which never reaches a server), so that whoever opens
// the link gets the world itself.
//
// The fragment is "world=1.COUNT.DATA": the format's version, the number of
// characters of DATA (so that a link cut short is told from one changed), and
// DATA, base64url of the raw DEFLATE of
//   "QVRN", the name's length in bytes (1 byte), the name in UTF-8,
//   the file's length in bytes (4 bytes, big-endian), the file,
//   and the CRC-32 of all that (4 bytes, big-endian).
'use strict';

var ShareLink = (function() {
  var Key = 'world=';
  var Version = '1';
  var Magic = [0x51, 0x56, 0x52, 0x4e];  // "QVRN"
  // The longest link made: Firefox takes addresses of up to 1 MiB (1,048,576
  // characters), Chromium up to 2 MiB, WebKit longer ones.
  var LongestLink = 1000000;

  // A link that cannot be read, and why, in a sentence to show as it is.
  function Refusal(sentence) {
    var error = new Error(sentence);
    error.name = 'ShareLinkRefusal';
    return error;
  }
  var NothingAdded = ': nothing was added to the library.';
  var Altered = 'This world link was changed after it was made (it does not hold what it ' +
      'says it holds)' + NothingAdded;
  var Foreign = 'This address ends in a fragment that is no world link of this page' +
      NothingAdded;

  var crcTable = null;
  function crc32(bytes, length) {
    if (!crcTable) {
      crcTable = new Uint32Array(256);
      for (var n = 0; n < 256; ++n) {
        var c = n;
        for (var k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c >>> 0;
      }
    }
    var crc = 0xffffffff;
    for (var i = 0; i < length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  function putUint32(bytes, at, value) {
    bytes[at] = value >>> 24;
    bytes[at + 1] = (value >>> 16) & 0xff;
    bytes[at + 2] = (value >>> 8) & 0xff;
    bytes[at + 3] = value & 0xff;
  }

  function getUint32(bytes, at) {
    return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
  }

  function toBase64Url(bytes) {
    var text = '';
    for (var at = 0; at < bytes.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // The bytes of base64url text; null when it is not base64url.
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    var binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function compressionAvailable() {
    try {
      new CompressionStream('deflate-raw');
      new DecompressionStream('deflate-raw');
      return true;
    } catch (error) {
      return false;
    }
  }

  function deflate(bytes) {
    var stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Response(stream).arrayBuffer().then(function(buffer) { return new Uint8Array(buffer); });
  }

  // The inflated bytes, at most `limit` of them: rejects with null when the
  // data is no whole DEFLATE stream or inflates to more.
  function inflate(bytes, limit) {
    var reader = new Blob([bytes]).stream()
        .pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    var parts = [];
    var total = 0;
    function next() {
      return reader.read().then(function(step) {
        if (step.done) {
          var whole = new Uint8Array(total);
          var at = 0;
          parts.forEach(function(part) {
            whole.set(part, at);
            at += part.length;
          });
          return whole;
        }
        total += step.value.length;
        if (total > limit) {
          reader.cancel().catch(function() {});
          throw null;
        }
        parts.push(step.value);
        return next();
      });
    }
    return next().catch(function() { throw null; });
  }

  function payloadOf(name, bytes) {
    var nameBytes = new TextEncoder().encode(name);
    var payload = new Uint8Array(Magic.length + 1 + nameBytes.length + 4 + bytes.length + 4);
    payload.set(Magic, 0);
    var at = Magic.length;
    payload[at++] = nameBytes.length;
    payload.set(nameBytes, at);
    at += nameBytes.length;
    putUint32(payload, at, bytes.length);
    at += 4;
    payload.set(bytes, at);
    at += bytes.length;
    putUint32(payload, at, crc32(payload, at));
    return payload;
  }

  // The page's address with `fragment` and without a query.
  function addressWith(fragment) {
    var address = new URL(location.href);
    address.search = '';
    address.hash = '';
    return address.href + '#' + fragment;
  }

  // Resolves to the link for the file `name` holding `bytes`, or to null
  // when it would be longer than LongestLink.
  function make(name, bytes) {
    if (!compressionAvailable()) {
      return Promise.reject(Refusal('This browser cannot make world links: it has no ' +
          'compression streams (CompressionStream).'));
    }
    return deflate(payloadOf(name, bytes)).then(function(compressed) {
      var data = toBase64Url(compressed);
      var link = addressWith(Key + Version + '.' + data.length + '.' + data);
      return link.length <= LongestLink ? link : null;
    });
  }

  // Whether the address's fragment is meant for this page's links: anything
  // but nothing and the name of a place on the page.
  function isLinkFragment(fragment) {
    if (fragment === '') return false;
    var place;
    try {
      place = decodeURIComponent(fragment);
    } catch (error) {
      place = fragment;
    }
    return !document.getElementById(place);
  }

  // Resolves to {name, bytes} of the world in the fragment (without its #);
  // rejects with a refusal whose message says in one sentence what is wrong.
  function read(fragment) {
    return new Promise(function(resolve) {
      if (!fragment.startsWith(Key)) throw Refusal(Foreign);
      var parts = /^([0-9]+)\.(.*)$/s.exec(fragment.slice(Key.length));
      if (!parts) throw Refusal(Foreign);
      if (parts[1] !== Version) {
        throw Refusal('This world link is of a kind (version ' + parts[1] + ') this page ' +
            'does not read' + NothingAdded);
      }
      if (!compressionAvailable()) {
        throw Refusal('This browser cannot read world links: it has no compression streams ' +
            '(DecompressionStream)' + NothingAdded);
      }
      var counted = /^([0-9]{1,9})\.(.*)$/s.exec(parts[2]);
      if (!counted) throw Refusal(Altered);
      var count = Number(counted[1]);
      var data = counted[2];
      if (data.length < count) {
        throw Refusal('This world link is cut short (it holds ' + data.length + ' of its ' +
            count + ' characters of data): nothing was added to the library; copy the whole ' +
            'link again.');
      }
      var compressed = data.length === count ? fromBase64Url(data) : null;
      if (!compressed) throw Refusal(Altered);
      resolve(compressed);
    }).then(function(compressed) {
      // No larger file is added to the library, however it comes.
      var limit = Magic.length + 1 + LongestName + 4 + LargestUpload + 4;
      return inflate(compressed, limit).catch(function() { throw Refusal(Altered); });
    }).then(function(payload) {
      var least = Magic.length + 1 + 4 + 4;
      if (payload.length < least) throw Refusal(Altered);
      if (Magic.some(function(byte, i) { return payload[i] !== byte; })) throw Refusal(Foreign);
      var end = payload.length - 4;
      if (crc32(payload, end) !== getUint32(payload, end)) throw Refusal(Altered);
      var at = Magic.length;
      var nameLength = payload[at++];
      if (nameLength === 0 || at + nameLength + 4 > end) throw Refusal(Altered);
      var name;
      try {
        name = new TextDecoder('utf-8', {fatal: true}).decode(payload.subarray(at, at + nameLength));
      } catch (error) {
        throw Refusal(Altered);
      }
      at += nameLength;
      var length = getUint32(payload, at);
      at += 4;
      if (at + length !== end) throw Refusal(Altered);
      return {name: name, bytes: payload.slice(at, end)};
    });
  }

  return {make: make, read: read, isLinkFragment: isLinkFragment};
})();
