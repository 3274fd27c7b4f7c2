// What the browser tests and the browser benchmark share: the site served
// from a local server, bounded waits on the page, and opening it on a world;
// for the tests, on the page of engines.mjs: a second profile, the device
// pixels of a part of the page, and buttons pressed by their names.
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import path from 'node:path';

// The longest any wait on the page may take.
export const WaitLimit = 20000;

const ContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

// The script every page's HTML gets first (a function giving its text), or null.
let pagePrelude = null;
export function setPagePrelude(prelude) {
  pagePrelude = prelude;
}

// The compressed copies the site holds beside a file, by the name the
// Accept-Encoding header gives them, in the order they are preferred.
const Encodings = [['br', '.br'], ['gzip', '.gz']];

function chosenEncoding(accepted) {
  const names = (accepted ?? '').split(',').map((part) => part.split(';')[0].trim());
  return Encodings.filter(([name]) => names.includes(name));
}

// Serves the folder `site` on 127.0.0.1 at a free port, as a static host
// does: a file's precompressed copy (NAME.br, NAME.gz) where the browser
// accepts it, with Last-Modified and ETag and 304 for a request that has the
// file already; nothing outside the folder. Resolves to the server (its
// address() gives the port), whose `served` may be changed while it runs:
//   served.site      the folder served
//   served.faults    file name (as in the site, 'index.html' for the folder's
//                    address) -> an HTTP status to answer instead, bytes to
//                    send instead of the file's, or 'stall' (the headers, then
//                    nothing until the server stops)
//   served.requests  every request answered: {name, method, status, encoding, bytes}
//                    (bytes sent, headers included)
// While a page prelude is set (setPagePrelude), a page the browser opens gets
// that script first in its head, unstored and uncompressed, from every server
// of the run, for an engine whose driver cannot run scripts before the page's
// own (engines.mjs).
export function serveSite(site) {
  const served = {site, faults: new Map(), requests: [], stalled: new Set()};
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let name;
    try {
      name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    } catch {
      name = '';
    }
    const file = path.join(served.site, name);
    const entry = {name, method: request.method, status: 200, encoding: null, bytes: 0};
    served.requests.push(entry);
    let bodyBytes = 0;
    const answer = (status, headers = {}, body = null) => {
      entry.status = status;
      response.writeHead(status, headers);
      if (body && request.method !== 'HEAD') bodyBytes = body.length;
      response.end(request.method === 'HEAD' ? null : body);
    };
    response.on('finish', () => {
      entry.bytes = bodyBytes + String(response._header ?? '').length;
    });
    if (!file.startsWith(served.site + path.sep)) {
      answer(403);
      return;
    }
    const fault = served.faults.get(name);
    if (typeof fault === 'number') {
      answer(fault);
      return;
    }
    if (Buffer.isBuffer(fault)) {
      answer(200, {'Content-Type': ContentTypes[path.extname(file)] ?? 'application/octet-stream',
                   'Content-Length': fault.length}, fault);
      return;
    }
    try {
      const type = ContentTypes[path.extname(file)] ?? 'application/octet-stream';
      // Only into a page the browser opens (which asks for HTML; not every
      // engine says it navigates): the service worker's own fetch of the
      // HTML, which asks for anything, checks it against the build.
      const opened = (request.headers.accept ?? '').includes('text/html');
      const prelude = opened ? pagePrelude?.() : null;
      if (prelude && path.extname(file) === '.html') {
        const script = `<script>${prelude.replaceAll('</', '<\\/')}</script>`;
        const page = Buffer.from((await readFile(file)).toString('utf8')
            .replace(/<head[^>]*>/i, (head) => head + script), 'utf8');
        answer(200, {'Content-Type': type, 'Cache-Control': 'no-store',
                     'Content-Length': page.length}, page);
        return;
      }
      let sent = file;
      let encoding = null;
      for (const [candidate, suffix] of chosenEncoding(request.headers['accept-encoding'])) {
        try {
          await stat(file + suffix);
          sent = file + suffix;
          encoding = candidate;
          break;
        } catch {
          // no copy in this encoding
        }
      }
      const status = await stat(sent);
      const body = await readFile(sent);
      const tag = `"${status.size}-${Math.floor(status.mtimeMs)}${encoding ? '-' + encoding : ''}"`;
      const headers = {
        'Content-Type': type,
        'Last-Modified': new Date(Math.floor(status.mtimeMs / 1000) * 1000).toUTCString(),
        'ETag': tag,
        'Vary': 'Accept-Encoding',
      };
      if (encoding) headers['Content-Encoding'] = encoding;
      entry.encoding = encoding;
      if (request.headers['if-none-match'] === tag) {
        answer(304, headers);
        return;
      }
      if (fault === 'stall') {
        entry.status = 200;
        response.writeHead(200, {...headers, 'Content-Length': body.length});
        response.flushHeaders();
        served.stalled.add(response);
        return;
      }
      answer(200, {...headers, 'Content-Length': body.length}, body);
    } catch {
      answer(404);
    }
  });
  server.served = served;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Stops a server of serveSite at once, its open and stalled answers cut.
export function stopServer(server) {
  for (const response of server.served.stalled) response.destroy();
  server.served.stalled.clear();
  return new Promise((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections();
  });
}

// Waits until `check` resolves true, looking every 50 ms; throws, naming
// `description`, after `limitMs` (WaitLimit unless given). A look that throws counts as not yet:
// the page may be between two documents (a reload the page started itself),
// where a driver refuses to run a script; the last such error is named if
// the wait runs out.
export async function waitFor(description, check, limitMs = WaitLimit) {
  const deadline = Date.now() + limitMs;
  let refused = null;
  for (;;) {
    try {
      if (await check()) return;
      refused = null;
    } catch (error) {
      refused = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`not seen within ${limitMs} ms: ${description}` +
                      (refused ? ` (the last look failed: ${refused.message})` : ''));
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Waits for the help page: its title row (the screen's top 8 pixel rows)
// shows yellow.
export async function waitForHelpPage(page) {
  await waitFor('the help page\'s yellow title row', () => page.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 8).data;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === 0xff && data[i + 1] === 0xff && data[i + 2] === 0x55) return true;
    }
    return false;
  }));
}

// Opens the page with `name` as the world to start, written into the library
// (the program reads it only once the help page ends).
export async function openWithWorld(page, address, name, bytes) {
  await page.goto(`${address}?world=${encodeURIComponent(name)}`);
  await waitForHelpPage(page);
  await page.evaluate(([file, content]) => FS.writeFile('/library/' + file, new Uint8Array(content)),
                      [name, Array.from(bytes)]);
}

// An 80 x 60 world in Block cells of 7 pixels with no map (every cell dead),
// for the editor.
export const EditorWorld = Buffer.from(
    '80\t: World size X\r\n60\t: World size Y\r\n0\t: Generation\r\n' +
    '0\t: Step delay\r\nBlock\t: Drawing mode\r\nThe world itself:\r\n', 'latin1');

// A page of its own browser profile: nothing of `page`'s storage is seen in
// it, as for a visitor on another computer. Resolves to {page, errors,
// close} (errors() resolves to what its pages threw), in every engine
// (engines.mjs: a new context, in WebKit a WebDriver session of its own).
export async function openFreshProfile(page) {
  const fresh = await page.context().freshProfile();
  return {page: fresh, errors: () => fresh.context().pageErrors(),
          close: () => fresh.context().close()};
}

// The device pixels of the part `clip` (CSS pixels, whole ones) of the
// page as drawn: {width, height, rgba}.
export async function devicePixels(page, clip) {
  return decodedPng(page, await page.screenshot({clip}));
}

// The pixels of the PNG file `png` (a Buffer), decoded by the page's
// browser: {width, height, rgba}.
export async function decodedPng(page, png) {
  return page.evaluate(async (bytes) => {
    const image = await createImageBitmap(new Blob([new Uint8Array(bytes)], {type: 'image/png'}));
    const copy = document.createElement('canvas');
    copy.width = image.width;
    copy.height = image.height;
    const context = copy.getContext('2d');
    context.drawImage(image, 0, 0);
    return {width: image.width, height: image.height,
            rgba: Array.from(context.getImageData(0, 0, image.width, image.height).data)};
  }, Array.from(png));
}

// Taps the button whose accessible name is `name`, as a finger would (in
// WebKit, clicks it).
export async function tapButton(page, name) {
  await page.getByRole('button', {name, exact: true}).tap();
}

// Clicks the button whose accessible name is `name`.
export async function clickButton(page, name) {
  await page.getByRole('button', {name, exact: true}).click();
}

// Presses the button named `name` with the mouse and holds it until
// `released` resolves.
export async function holdButton(page, name, released) {
  const box = await page.getByRole('button', {name, exact: true}).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  try {
    await released;
  } finally {
    await page.mouse.up();
  }
}
