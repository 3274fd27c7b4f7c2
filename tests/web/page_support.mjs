// What the browser tests and the browser benchmark share: the site served
// from a local server, bounded waits on the page, and opening it on a world;
// for the tests, on the page of engines.mjs: a second profile, the device
// pixels of a part of the page, and buttons pressed by their names.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import path from 'node:path';

// The longest any wait on the page may take.
export const WaitLimit = 20000;

const ContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
};

// Serves the folder `site` on 127.0.0.1 at a free port; resolves to the
// server (its address() gives the port). Nothing outside `site` is served.
// While the server's `pagePrelude` is set (a function giving script text), a
// page's HTML gets that script first in its head, unstored, for an engine
// whose driver cannot run scripts before the page's own (engines.mjs).
export function serveSite(site) {
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const relative = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.join(site, relative);
    if (!file.startsWith(site + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      let body = await readFile(file);
      const headers = {'Content-Type': ContentTypes[path.extname(file)] ?? 'application/octet-stream'};
      const prelude = server.pagePrelude?.();
      if (prelude && path.extname(file) === '.html') {
        const script = `<script>${prelude.replaceAll('</', '<\\/')}</script>`;
        body = body.toString('utf8').replace(/<head[^>]*>/i, (head) => head + script);
        headers['Cache-Control'] = 'no-store';
      }
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Waits until `check` resolves true, looking every 50 ms; throws, naming
// `description`, after WaitLimit. A look that throws counts as not yet:
// the page may be between two documents (a reload the page started itself),
// where a driver refuses to run a script; the last such error is named if
// the wait runs out.
export async function waitFor(description, check) {
  const deadline = Date.now() + WaitLimit;
  let refused = null;
  for (;;) {
    try {
      if (await check()) return;
      refused = null;
    } catch (error) {
      refused = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`not seen within ${WaitLimit} ms: ${description}` +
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
  const png = await page.screenshot({clip});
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
