// Quorvin's page in a real browser: Debian's Chromium, headless, driven by
// playwright-core. The site (build/web/site, or the folder given as the first
// argument) is served from a local server on a free port for the run.
//   node browser_test.mjs [SITE_DIR [WEB_REFERENCE [QUORVIN_CONVERT]]]
// Every wait is bounded; the run ends by itself with exit code 0 when all
// checks passed.
import {mkdtemp, readFile, rm, writeFile} from 'node:fs/promises';
import os from 'node:os';
import {existsSync} from 'node:fs';
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

import {EditorWorld, openWithWorld, serveSite, waitFor, waitForHelpPage, WaitLimit}
    from './page_support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.resolve(here, '../..');
const site = path.resolve(process.argv[2] ?? path.join(top, 'build/web/site'));
// The native program on the scripted backend (web_reference.cpp), built by
// the native test build.
const reference = path.resolve(process.argv[3] ?? path.join(top, 'build/test/tests/web/web_reference'));
// The native converter, for the patterns added on the page.
const nativeConverter =
    path.resolve(process.argv[4] ?? path.join(top, 'build/test/src/convert/quorvin-convert'));
// The Gosper glider gun as an RLE pattern.
const GosperRle = 'x = 36, y = 9, rule = B3/S23\n' +
    '24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4bobo$' +
    '10bo5bo7bo$11bo3bo$12b2o!\n';

// The native converter's outcome for `bytes` named `name`: its exit code,
// messages and the world it wrote.
async function convertNatively(name, bytes) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'quorvin-web-convert-'));
  try {
    await writeFile(path.join(dir, name), bytes);
    let code = 0;
    let messages = '';
    try {
      execFileSync(nativeConverter, [name, '-o', 'world.wld'],
                   {cwd: dir, encoding: 'latin1', timeout: WaitLimit, stdio: 'pipe'});
    } catch (error) {
      code = error.status;
      messages = String(error.stderr);
    }
    const world = existsSync(path.join(dir, 'world.wld')) ?
        await readFile(path.join(dir, 'world.wld')) : null;
    return {code, messages, world};
  } finally {
    await rm(dir, {recursive: true, force: true});
  }
}
// The longest any one thing may take to appear on the page.
// The 16 standard colours by palette number, as the native screen holds them.
const Palette = [
  [0x00, 0x00, 0x00], [0x00, 0x00, 0xaa], [0x00, 0xaa, 0x00], [0x00, 0xaa, 0xaa],
  [0xaa, 0x00, 0x00], [0xaa, 0x00, 0xaa], [0xaa, 0x55, 0x00], [0xaa, 0xaa, 0xaa],
  [0x55, 0x55, 0x55], [0x55, 0x55, 0xff], [0x55, 0xff, 0x55], [0x55, 0xff, 0xff],
  [0xff, 0x55, 0x55], [0xff, 0x55, 0xff], [0xff, 0xff, 0x55], [0xff, 0xff, 0xff],
];

// Runs the native program in a new directory holding `files` (name: bytes),
// with the web_reference steps; returns its screen, outcome, console and files.
async function runNative(files, steps) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'quorvin-web-reference-'));
  try {
    for (const [name, bytes] of Object.entries(files)) await writeFile(path.join(dir, name), bytes);
    const output = execFileSync(reference, [path.join(dir, '.screen'), ...steps],
                                {cwd: dir, encoding: 'latin1', timeout: WaitLimit});
    const screen = await readFile(path.join(dir, '.screen'));
    const result = {screen, output, files: {}};
    for (const name of Object.keys(files)) result.files[name] = await readFile(path.join(dir, name));
    return result;
  } finally {
    await rm(dir, {recursive: true, force: true});
  }
}

// The generation a world file holds (its third line); NaN if it has none.
function worldGeneration(world) {
  return Number((world.toString('latin1').split('\r\n')[2] ?? '').split('\t')[0]);
}

// How many idle polls the native program, given the world `start` as `name`,
// runs through before Esc and the exit prompt's Enter to save exactly `saved`:
// about as many as the cycles `saved` is on from `start`. Null when none does.
async function nativeIdleForSave(start, saved, name = 'glider-gun.wld') {
  const cycles = worldGeneration(saved) - worldGeneration(start);
  for (let idle = Math.max(0, cycles - 3); idle <= cycles + 1; ++idle) {
    const native = await runNative({[name]: start},
                                   ['--world', name, 'key=20', `idle=${idle}`, 'key=1b', 'key=0d']);
    check(native.output.startsWith('exit 0'), `native: ${native.output}`);
    if (native.files[name].equals(saved)) return idle;
  }
  return null;
}

// Chooses a file of `name` holding `bytes` in the page's "Add files" input.
async function chooseFile(page, name, bytes) {
  await page.setInputFiles('#add-files', {name, mimeType: 'application/octet-stream', buffer: bytes});
}

// Where the canvas (RGBA bytes) differs from a native screen (palette numbers).
function firstDifference(rgba, screen) {
  for (let i = 0; i < screen.length; ++i) {
    const colour = Palette[screen[i] & 15];
    if (rgba[4 * i] !== colour[0] || rgba[4 * i + 1] !== colour[1] || rgba[4 * i + 2] !== colour[2])
      return `pixel (${i % 640}, ${Math.floor(i / 640)})`;
  }
  return null;
}

async function libraryFile(page, name) {
  const bytes = await page.evaluate((file) => {
    const path = '/library/' + file;
    return FS.analyzePath(path).exists ? Array.from(FS.readFile(path)) : null;
  }, name);
  return bytes === null ? null : Buffer.from(bytes);
}

async function libraryContents(page) {
  return page.evaluate(() => FS.readdir('/library').filter((n) => n !== '.' && n !== '..')
      .sort().map((n) => [n, Array.from(FS.readFile('/library/' + n)).join(',')]));
}



function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      const found = execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim();
      if (found) return found;
    } catch {
      // not this name
    }
  }
  if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  throw new Error('Chromium is not installed (scripts/install-deps.sh web installs it)');
}

// The canvas's pixels as an array of [r, g, b] rows, read in the page.
async function screenRows(page, firstRow, rowCount) {
  return page.evaluate(([top, count]) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, top, 640, count).data;
    return Array.from(data);
  }, [firstRow, rowCount]);
}

async function titleRowColours(page) {
  const data = await screenRows(page, 0, 8);
  const colours = new Set();
  for (let i = 0; i < data.length; i += 4) colours.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
  return colours;
}



// Presses Space on the help page and waits until the screen shows something
// else (the pixels compared in the page).
async function leaveHelpPage(page) {
  await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    window.quorvinHelpPixels = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
  });
  await page.keyboard.press('Space');
  await waitFor('the screen after the help page', () => page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const now = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
    return now.some((value, i) => value !== window.quorvinHelpPixels[i]);
  }));
}

async function waitForEnd(page) {
  await page.waitForFunction(() => window.quorvinExitCode !== undefined, null,
                             {timeout: WaitLimit});
  return {
    code: await page.evaluate(() => window.quorvinExitCode),
    status: await page.textContent('#status'),
    console: await page.textContent('#console'),
    startAgainShown: await page.isVisible('#start-again'),
  };
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

const tests = [];
function test(name, body) {
  tests.push({name, body});
}

test('the help page shows, a key leaves it, Esc at the world-name prompt ends with 0',
     async (page, address) => {
       await page.goto(address);
       await waitForHelpPage(page);
       const colours = await titleRowColours(page);
       check([...colours].every((c) => c === '255,255,85' || c === '0,0,0'),
             `the title row has colours other than yellow and black: ${[...colours]}`);
       await leaveHelpPage(page);
       await page.keyboard.press('Escape');
       const end = await waitForEnd(page);
       check(end.code === 0, `exit code ${end.code}`);
       check(end.status.includes('Quorvin ended with exit code 0'), `status: ${end.status}`);
       check(end.startAgainShown, 'no Start again button');
     });

test('the help page\'s pixels equal the native program\'s screen', async (page, address) => {
  const native = await runNative({}, []);
  check(native.output.startsWith('waiting'), `native: ${native.output}`);
  await page.goto(address);
  await waitForHelpPage(page);
  const difference = firstDifference(await screenRows(page, 0, 480), native.screen);
  check(difference === null, `the help page differs from the native one at ${difference}`);
});

test('Ctrl+C ends the program with 255, "^C" in the console, the library untouched',
     async (page, address) => {
       await page.goto(`${address}?world=glider-gun.wld`);
       await waitForHelpPage(page);
       const before = await libraryContents(page);
       await page.keyboard.press('Space');
       await page.waitForTimeout(300);
       await page.keyboard.press('Control+c');
       const end = await waitForEnd(page);
       check(end.code === 255, `exit code ${end.code}`);
       check(end.status.includes('Quorvin ended with exit code 255'), `status: ${end.status}`);
       check(end.console.includes('^C'), `console: ${JSON.stringify(end.console)}`);
       const after = await libraryContents(page);
       check(JSON.stringify(after) === JSON.stringify(before), 'the library changed');
     });

test('a world run and saved gives the native program\'s bytes, kept across a reload',
     async (page, address) => {
       const start = await readFile(path.join(top, 'worlds/glider-gun.wld'));
       await page.goto(`${address}?world=glider-gun.wld`);
       await waitForHelpPage(page);
       await page.keyboard.press('Space');
       await page.waitForTimeout(500);
       await page.keyboard.press('Escape');
       // The exit prompt's default answer is Y: Enter saves.
       await page.waitForTimeout(200);
       await page.keyboard.press('Enter');
       const end = await waitForEnd(page);
       check(end.code === 0, `exit code ${end.code}, console ${end.console}`);
       const saved = await libraryFile(page, 'glider-gun.wld');
       check(saved !== null && !saved.equals(start), 'the world was not saved');
       check(await nativeIdleForSave(start, saved) !== null,
             `no native run saved the same bytes (generation ${worldGeneration(saved)})`);
       await page.reload();
       await waitForHelpPage(page);
       const kept = await libraryFile(page, 'glider-gun.wld');
       check(kept !== null && kept.equals(saved), 'the save was not kept across the reload');
     });

test('a malformed world file ends with the native program\'s error line and code',
     async (page, address) => {
       const bad = Buffer.from('80\t: World size X\r\nnot a number\r\n');
       const native = await runNative({'bad.wld': bad}, ['--world', 'bad.wld', 'key=20']);
       const nativeCode = Number((/^exit (\d+)/.exec(native.output) ?? [])[1]);
       check(Number.isInteger(nativeCode) && nativeCode !== 0, `native: ${native.output}`);
       const nativeLine = native.output.split('\n').find((line) => line.startsWith('Runtime error'));
       check(nativeLine, `native wrote no runtime error: ${native.output}`);
       await page.goto(address);
       await waitForHelpPage(page);
       await chooseFile(page, 'bad.wld', bad);
       await waitFor('the file added', async () =>
         (await page.textContent('#library-message')).includes('Added'));
       await page.goto(`${address}?world=bad.wld`);
       await waitForHelpPage(page);
       await page.keyboard.press('Space');
       const end = await waitForEnd(page);
       check(end.code === nativeCode, `exit code ${end.code}, native ${nativeCode}`);
       check(end.console.includes(nativeLine), `console ${JSON.stringify(end.console)}`);
     });

test('Print Screen downloads a PNG of the screen', async (page, address) => {
  await page.goto(address);
  await waitForHelpPage(page);
  const [download] = await Promise.all([page.waitForEvent('download', {timeout: WaitLimit}),
                                        page.keyboard.press('PrintScreen')]);
  check(/^quorvin-\d{4}-\d\d-\d\d-\d{6}\.png$/.test(download.suggestedFilename()),
        `name ${download.suggestedFilename()}`);
  const png = await readFile(await download.path());
  const same = await page.evaluate(async (bytes) => {
    const image = await createImageBitmap(new Blob([new Uint8Array(bytes)], {type: 'image/png'}));
    const copy = document.createElement('canvas');
    copy.width = image.width;
    copy.height = image.height;
    const context = copy.getContext('2d');
    context.drawImage(image, 0, 0);
    const shot = context.getImageData(0, 0, copy.width, copy.height).data;
    const screen = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
    if (image.width !== 640 || image.height !== 480) return `size ${image.width} x ${image.height}`;
    for (let i = 0; i < screen.length; ++i) if (shot[i] !== screen[i]) return `byte ${i}`;
    return 'same';
  }, Array.from(png));
  check(same === 'same', `the screenshot differs from the canvas: ${same}`);
});

test('?world=glider-gun.wld runs the example world', async (page, address) => {
  await page.goto(`${address}?world=glider-gun.wld`);
  await waitForHelpPage(page);
  await page.keyboard.press('Space');
  // The world runs: the screen keeps changing by itself.
  let before = await screenRows(page, 0, 480);
  let changes = 0;
  await waitFor('three generations drawn', async () => {
    const now = await screenRows(page, 0, 480);
    if (now.some((value, i) => value !== before[i])) ++changes;
    before = now;
    return changes >= 3;
  });
  await page.keyboard.press('Control+c');
  const end = await waitForEnd(page);
  check(end.code === 255, `exit code ${end.code}`);
});

test('an added world file is listed and survives a reload; others are refused',
     async (page, address) => {
       await page.goto(address);
       await waitForHelpPage(page);
       const examples = await page.$$eval('#files a', (links) => links.map((a) => a.download));
       check(examples.includes('glider-gun.wld'), `library: ${examples}`);
       const world = await readFile(path.join(here, '../../worlds/oscillators.wld'));
       await chooseFile(page, 'mine.wld', world);
       await waitFor('the added file listed', async () =>
         (await page.$$eval('#files a', (links) => links.map((a) => a.download))).includes('mine.wld'));
       await chooseFile(page, 'notes.txt', Buffer.from('hi'));
       await waitFor('the refusal', async () =>
         (await page.textContent('#library-message')).includes('not a world file'));
       await page.reload();
       await waitForHelpPage(page);
       const after = await page.$$eval('#files a', (links) => links.map((a) => a.download));
       check(after.includes('mine.wld'), `after reload: ${after}`);
       check(!after.includes('notes.txt'), `refused file listed: ${after}`);
       const bytes = await page.evaluate(() => Array.from(FS.readFile('/library/mine.wld')));
       check(Buffer.from(bytes).equals(world), 'the stored file differs from the one added');
     });

test('an added RLE pattern becomes the native converter\'s world; a broken one is refused',
     async (page, address) => {
       const native = await convertNatively('gosper.rle', GosperRle);
       check(native.code === 0 && native.world, `native: ${native.code} ${native.messages}`);
       await page.goto(address);
       await waitForHelpPage(page);
       await chooseFile(page, 'gosper.rle', Buffer.from(GosperRle));
       await waitFor('the converted world', async () =>
         (await page.textContent('#library-message')).includes('Added \'gosper.wld\''));
       const world = await libraryFile(page, 'gosper.wld');
       check(world && world.equals(native.world), 'the world differs from the native converter\'s');
       const broken = 'x = 3, y = 3\n3o$q!\n';
       const refused = await convertNatively('broken.rle', broken);
       check(refused.code !== 0 && refused.messages, `native accepted the broken pattern`);
       await chooseFile(page, 'broken.rle', Buffer.from(broken));
       await waitFor('the refusal', async () =>
         (await page.textContent('#library-message')).startsWith('Not added: \'broken.rle\''));
       const message = await page.textContent('#library-message');
       const nativeLine = refused.messages.split('\n')[0].trim();
       check(message.includes(nativeLine), `message ${message}, native ${nativeLine}`);
       check(await libraryFile(page, 'broken.wld') === null, 'a refused pattern left a world');
       // The world runs.
       await page.goto(`${address}?world=gosper.wld`);
       await waitForHelpPage(page);
       await page.keyboard.press('Control+c');
       check((await waitForEnd(page)).code === 255, 'the converted world did not start');
     });

// A soup of `width` x `height` in Block cells, no delay, from a fixed seed.
function soupWorld(width, height) {
  let seed = 12345;
  const rows = [];
  for (let y = 0; y < height; ++y) {
    let row = '';
    for (let x = 0; x < width; ++x) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      row += seed % 3 === 0 ? '*' : ' ';
    }
    rows.push(row);
  }
  return Buffer.from(`${width}\t: World size X\r\n${height}\t: World size Y\r\n0\t: Generation\r\n` +
                     '0\t: Step delay\r\nBlock\t: Drawing mode\r\nThe world itself:\r\n' +
                     rows.join('\r\n') + '\r\n', 'latin1');
}

// Cells of two pixels and of one are redrawn by the vector kernels on
// WebAssembly's SIMD; the screen at the exit prompt must be the native one
// after as many cycles.
test('a world in Block cells of 1 and 2 pixels is drawn as the native program draws it',
     async (page, address) => {
       for (const [name, width, height] of [['two.wld', 300, 200], ['one.wld', 400, 160]]) {
         const start = soupWorld(width, height);
         await page.goto(address);
         await waitForHelpPage(page);
         await chooseFile(page, name, start);
         await waitFor(`${name} listed`, async () =>
           (await page.$$eval('#files a', (links) => links.map((a) => a.download))).includes(name));
         await page.goto(`${address}?world=${name}`);
         await waitForHelpPage(page);
         await page.keyboard.press('Space');
         await page.waitForTimeout(400);
         await page.keyboard.press('Escape');
         await page.waitForTimeout(300);
         const shown = await screenRows(page, 0, 480);
         await page.keyboard.press('Enter');
         const end = await waitForEnd(page);
         check(end.code === 0, `${name}: exit code ${end.code}, console ${end.console}`);
         const saved = await libraryFile(page, name);
         const generation = worldGeneration(saved);
         check(generation > 0, `${name}: no generation ran`);
         const idle = await nativeIdleForSave(start, saved, name);
         check(idle !== null, `${name}: no native run saved the same bytes (generation ${generation})`);
         const native = await runNative({[name]: start},
                                        ['--world', name, 'key=20', `idle=${idle}`, 'key=1b']);
         check(native.output.startsWith('waiting'), `${name}: native ${native.output}`);
         const difference = firstDifference(shown, native.screen);
         check(difference === null, `${name}: the screen differs from the native one at ${difference}`);
       }
     });

// The editor says when its cursor's next blink is due and the page rests
// until then: the cursor must still blink at its pace, and a key still moves
// it at once.
test('the cell editor\'s cursor blinks on the page and follows the arrow keys',
     async (page, address) => {
       await openWithWorld(page, address, 'edit.wld', EditorWorld);
       await page.keyboard.press('Space');
       await page.waitForTimeout(300);
       await page.keyboard.press('e');
       // Cells of 7 pixels: the cursor starts on the first one.
       const cursorLit = (x, y) => page.evaluate(([px, py]) => {
         const data = document.getElementById('screen').getContext('2d').getImageData(px, py, 1, 1).data;
         return data[1] === 0xff && data[0] === 0x55;
       }, [x, y]);
       await waitFor('the cursor lit', () => cursorLit(3, 3));
       const states = await page.evaluate(() => new Promise((resolve) => {
         const context = document.getElementById('screen').getContext('2d');
         const samples = [];
         const start = performance.now();
         const timer = setInterval(() => {
           const lit = context.getImageData(3, 3, 1, 1).data[1] === 0xff;
           const now = performance.now() - start;
           if (samples.length === 0 || samples[samples.length - 1][1] !== lit) samples.push([now, lit]);
           if (now > 3000) {
             clearInterval(timer);
             resolve(samples);
           }
         }, 10);
       }));
       const changes = states.length - 1;
       let longest = 0;
       for (let i = 1; i < states.length; ++i) longest = Math.max(longest, states[i][0] - states[i - 1][0]);
       check(changes >= 5 && changes <= 15, `${changes} blink changes in 3 s`);
       check(longest < 1000, `the cursor kept one state for ${Math.round(longest)} ms`);
       await page.keyboard.press('ArrowRight');
       await waitFor('the cursor on the second cell', () => cursorLit(10, 3));
       await page.keyboard.press('Control+c');
       check((await waitForEnd(page)).code === 255, 'Ctrl+C did not end the editor');
     });

// Where the canvas is and how large it is drawn, with the window's size and
// the element in full screen (its id), if any.
async function screenPlacement(page) {
  return page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return {full: document.fullscreenElement ? document.fullscreenElement.id : null,
            x: box.x, y: box.y, width: box.width, height: box.height,
            windowWidth: window.innerWidth, windowHeight: window.innerHeight};
  });
}

// What is wrong with a full screen placement, or null: the screen is to be
// drawn at a whole multiple of 640 x 480, the largest that fits the window
// (1 when not even that does), inside the window.
function wholeScaleFault(placement) {
  const scale = placement.width / 640;
  const fits = (k) => 640 * k <= placement.windowWidth && 480 * k <= placement.windowHeight;
  const inside = placement.x >= 0 && placement.y >= 0 &&
      placement.x + placement.width <= placement.windowWidth &&
      placement.y + placement.height <= placement.windowHeight;
  if (!Number.isInteger(scale) || placement.height !== 480 * scale) return 'not a whole multiple';
  if (!(fits(scale) || scale === 1) || fits(scale + 1)) return 'not the largest multiple that fits';
  if (fits(scale) && !inside) return 'not inside the window';
  return null;
}

// Waits until `wanted` holds for the screen's placement, and returns it.
async function waitForPlacement(page, description, wanted) {
  let placement = null;
  try {
    await waitFor(description, async () => wanted(placement = await screenPlacement(page)));
  } catch (error) {
    throw new Error(`${error.message}; last seen ${JSON.stringify(placement)}`);
  }
  return placement;
}

const inFullScreen = (placement) =>
  placement.full === 'screen-frame' && wholeScaleFault(placement) === null;

test('F11 and Alt+Enter each switch full screen on and off, the screen scaled by whole multiples',
     async (page, address) => {
       // A window where the page alone shows the screen once and full screen
       // twice over.
       await page.setViewportSize({width: 1300, height: 1000});
       await page.goto(address);
       await waitForHelpPage(page);
       for (const key of ['F11', 'Alt+Enter']) {
         await page.keyboard.press(key);
         const full = await waitForPlacement(page, `full screen after ${key}`, inFullScreen);
         check(full.width === 1280, `full screen after ${key}: ${full.width} pixels wide`);
         // The window resized while in full screen: three times over.
         await page.setViewportSize({width: 2000, height: 1500});
         await waitForPlacement(page, 'full screen in the larger window',
                                (now) => inFullScreen(now) && now.width === 1920);
         await page.setViewportSize({width: 1300, height: 1000});
         await page.keyboard.press(key);
         await waitForPlacement(page, `full screen left after ${key} again`,
                                (now) => now.full === null && now.width === 640 && now.height === 480);
       }
       // The keys reach the program in full screen; its end leaves full
       // screen, so that the status and the Start again button are seen.
       await page.keyboard.press('F11');
       await waitForPlacement(page, 'full screen', inFullScreen);
       await leaveHelpPage(page);
       await page.keyboard.press('Escape');
       const end = await waitForEnd(page);
       check(end.code === 0, `exit code ${end.code} after Space and Esc in full screen`);
       await waitForPlacement(page, 'full screen left at the end', (now) => now.full === null);
     });

// The SHA-256 of a library file, computed in the page (for files too large
// to hand over whole); null when there is no such file.
async function libraryFileDigest(page, name) {
  return page.evaluate(async (file) => {
    const path = '/library/' + file;
    if (!FS.analyzePath(path).exists) return null;
    const digest = await crypto.subtle.digest('SHA-256', FS.readFile(path));
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  }, name);
}

function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

test('an added file of 16 MiB is kept whole; one byte more is refused, the library unchanged',
     async (page, address) => {
       const Limit = 16 * 1024 * 1024;
       // Bytes that differ along the file, so that a part lost or moved shows.
       const largest = Buffer.alloc(Limit);
       for (let i = 0; i < Limit; i += 4) largest.writeUInt32LE(i, i);
       await page.goto(address);
       await waitForHelpPage(page);
       const before = await libraryContents(page);
       await chooseFile(page, 'huge.wld', Buffer.concat([largest, Buffer.from('x')]));
       await waitFor('the refusal', async () =>
         (await page.textContent('#library-message')).includes('larger than 16 MiB'));
       check(JSON.stringify(await libraryContents(page)) === JSON.stringify(before),
             'the library changed with a refused file');
       await chooseFile(page, 'largest.wld', largest);
       await waitFor('the largest file added', async () =>
         (await page.textContent('#library-message')).includes('Added \'largest.wld\''));
       await page.reload();
       await waitForHelpPage(page);
       check(await libraryFileDigest(page, 'largest.wld') === sha256(largest),
             'the file of 16 MiB was not kept whole across a reload');
       check(await libraryFile(page, 'huge.wld') === null, 'the refused file is in the library');
     });

// Runs the world a little, ends the run with Esc and answers the exit
// prompt's question with its default (Y): the world is saved.
async function runAndSave(page) {
  await leaveHelpPage(page);
  await page.waitForTimeout(300);
  await page.keyboard.press('Escape');
  await page.waitForTimeout(300);
  await page.keyboard.press('Enter');
}

// The browser's storage made to fail the way the session storage's
// StorageFault names, looked up at every call, so that a test switches it
// on and off across reloads. Installed before the page's scripts run.
const StorageFault = 'quorvin-test-storage-fault';
function installStorageFaults(key) {
  const fault = () => sessionStorage.getItem(key);
  const open = IDBFactory.prototype.open;
  // A database of a newer version than any open asks for.
  if (fault() === 'open-fails') {
    open.call(indexedDB, 'newer', 2).onsuccess = (event) => event.target.result.close();
  }
  IDBFactory.prototype.open = function(...args) {
    if (fault() === 'open-throws') {
      throw new DOMException('Access to storage is not allowed.', 'SecurityError');
    }
    if (fault() === 'open-fails') return open.call(this, 'newer', 1);
    return open.apply(this, args);
  };
  // A request the browser gives up, taking its transaction with it.
  const givenUp = (real, when) => function(...args) {
    const request = real.apply(this, args);
    if (fault() === when) this.transaction.abort();
    return request;
  };
  for (const method of ['get', 'getAll', 'openCursor']) {
    IDBObjectStore.prototype[method] = givenUp(IDBObjectStore.prototype[method], 'read-fails');
  }
  const put = givenUp(IDBObjectStore.prototype.put, 'write-aborted');
  IDBObjectStore.prototype.put = function(...args) {
    if (fault() === 'write-refused') {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    return put.apply(this, args);
  };
}

async function setStorageFault(page, fault) {
  await page.evaluate(([key, value]) => {
    if (value) sessionStorage.setItem(key, value); else sessionStorage.removeItem(key);
  }, [StorageFault, fault]);
}

const StorageLine = 'quorvin: the world library could not be kept in the browser\'s storage';

// The storage failing from the start of a visit (as in a private window, or
// a stored library that cannot be read back), or once the library was
// loaded (full): the page says so, the program runs and saves for the
// visit, nothing waits for ever, and the stored library stays as it was.
const StorageFailures = [
  {name: 'opening the storage throws', fault: 'open-throws', fromStart: true},
  {name: 'opening the storage fails', fault: 'open-fails', fromStart: true},
  {name: 'the stored library cannot be read', fault: 'read-fails', fromStart: true},
  {name: 'a write is refused as over the quota', fault: 'write-refused', fromStart: false},
  {name: 'the write transaction is aborted', fault: 'write-aborted', fromStart: false},
];

for (const failure of StorageFailures) {
  test(`storage failing (${failure.name}): the page says so, the stored library stays whole`,
       async (page, address) => {
         await page.addInitScript(installStorageFaults, StorageFault);
         const mine = await readFile(path.join(top, 'worlds/oscillators.wld'));
         const example = await readFile(path.join(top, 'worlds/glider-gun.wld'));
         await page.goto(address);
         await waitForHelpPage(page);
         await chooseFile(page, 'mine.wld', mine);
         await waitFor('the file added', async () =>
           (await page.textContent('#library-message')).includes('Added \'mine.wld\''));
         const stored = await libraryContents(page);
         if (failure.fromStart) {
           await setStorageFault(page, failure.fault);
           await page.goto(`${address}?world=glider-gun.wld`);
           await waitForHelpPage(page);
           await waitFor('the page saying the storage is not used', async () =>
             (await page.textContent('#library-message')).includes('storage'));
         } else {
           await page.goto(`${address}?world=glider-gun.wld`);
           await waitForHelpPage(page);
           await setStorageFault(page, failure.fault);
           await chooseFile(page, 'other.wld', mine);
           await waitFor('the page saying the added file is not kept', async () => {
             const message = await page.textContent('#library-message');
             return message.includes('other.wld') && message.includes('storage');
           });
         }
         await runAndSave(page);
         const end = await waitForEnd(page);
         check(end.code === 0, `exit code ${end.code}`);
         check(end.console.includes(StorageLine), `console: ${JSON.stringify(end.console)}`);
         // The save is in the library for the rest of the visit: listed, and
         // its link gives the saved bytes.
         const saved = await libraryFile(page, 'glider-gun.wld');
         check(saved && !saved.equals(example), 'the world was not saved for the visit');
         const link = page.locator('#files a', {hasText: 'glider-gun.wld'});
         const [download] = await Promise.all([page.waitForEvent('download', {timeout: WaitLimit}),
                                               link.click()]);
         check((await readFile(await download.path())).equals(saved),
               'the library\'s link does not give the saved world');
         // The storage working again: what it held is still there, whole.
         await setStorageFault(page, null);
         await page.reload();
         await waitForHelpPage(page);
         check(JSON.stringify(await libraryContents(page)) === JSON.stringify(stored),
               'the stored library changed');
       });
}

// The keys of the records in every IndexedDB database of the page's origin.
async function storedKeys(page) {
  return page.evaluate(async () => {
    const done = (request) => new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const keys = [];
    for (const {name} of await indexedDB.databases()) {
      const database = await done(indexedDB.open(name));
      for (const store of database.objectStoreNames) {
        const stored = await done(database.transaction(store).objectStore(store).getAllKeys());
        keys.push(...stored.map((key) => `${name}: ${key}`));
      }
      database.close();
    }
    return keys.sort();
  });
}

test('a reload as a world is saved leaves it whole, old or new, and no file of its own',
     async (page, address) => {
       // When the Enter that saves comes, in milliseconds after the reload
       // was asked for (before it when negative): the page goes before the
       // save, during it or after it.
       for (const offset of [-2, 0, 1, 2, 3, 4, 6, 9]) {
         await page.goto(`${address}?world=glider-gun.wld`);
         await waitForHelpPage(page);
         const before = await libraryFile(page, 'glider-gun.wld');
         const names = (await libraryContents(page)).map(([name]) => name);
         const keys = await storedKeys(page);
         await leaveHelpPage(page);
         await page.waitForTimeout(300);
         await page.keyboard.press('Escape');
         await page.waitForTimeout(300);
         await page.evaluate((enterAfter) => {
           window.quorvinLeaving = true;
           const enter = () => document.getElementById('screen').dispatchEvent(
               new KeyboardEvent('keydown', {key: 'Enter', code: 'Enter', bubbles: true}));
           const reload = () => location.reload();
           if (enterAfter < 0) {
             enter();
             setTimeout(reload, -enterAfter);
           } else {
             reload();
             setTimeout(enter, enterAfter);
           }
         }, offset);
         await waitFor('the page reloaded', () =>
           page.evaluate(() => window.quorvinLeaving !== true).catch(() => false));
         await waitForHelpPage(page);
         const after = await libraryFile(page, 'glider-gun.wld');
         check(after !== null, `Enter at ${offset} ms: the world is gone`);
         check(after.equals(before) || await nativeIdleForSave(before, after) !== null,
               `Enter at ${offset} ms: the world is neither the old one nor a whole save ` +
               `(${after.length} bytes, generation ${worldGeneration(after)})`);
         const namesAfter = (await libraryContents(page)).map(([name]) => name);
         check(JSON.stringify(namesAfter) === JSON.stringify(names),
               `Enter at ${offset} ms: the library holds ${namesAfter}`);
         const keysAfter = await storedKeys(page);
         check(JSON.stringify(keysAfter) === JSON.stringify(keys),
               `Enter at ${offset} ms: the storage holds ${keysAfter}`);
       }
     });

test('two pages open at once each keep their changes, neither undoing the other\'s',
     async (page, address) => {
       const world = await readFile(path.join(top, 'worlds/oscillators.wld'));
       const add = async (each, name) => {
         await chooseFile(each, name, world);
         await waitFor(`${name} added`, async () =>
           (await each.textContent('#library-message')).includes(`Added '${name}' to the library`));
       };
       const other = await page.context().newPage();
       for (const each of [page, other]) {
         await each.goto(`${address}?world=glider-gun.wld`);
         await waitForHelpPage(each);
       }
       await add(page, 'first.wld');
       await runAndSave(page);
       check((await waitForEnd(page)).code === 0, 'the program did not end with 0');
       const saved = await libraryFile(page, 'glider-gun.wld');
       await add(other, 'second.wld');
       await add(page, 'third.wld');
       await other.close();
       await page.reload();
       await waitForHelpPage(page);
       for (const name of ['first.wld', 'second.wld', 'third.wld']) {
         const kept = await libraryFile(page, name);
         check(kept && kept.equals(world), `${name} is not in the library`);
       }
       const kept = await libraryFile(page, 'glider-gun.wld');
       check(kept && kept.equals(saved), 'the saved world is not in the library');
     });

test('an added file whose name starts with a dot is listed under a name with _ for the dot',
     async (page, address) => {
       const world = await readFile(path.join(top, 'worlds/oscillators.wld'));
       await page.goto(address);
       await waitForHelpPage(page);
       // A hidden name, and one like a save's temporary file, which is never stored.
       for (const [given, taken] of [['.hidden.wld', '_hidden.wld'],
                                     ['.quorvin-save-mine.wld', '_quorvin-save-mine.wld']]) {
         await chooseFile(page, given, world);
         await waitFor(`${given} added`, async () =>
           (await page.textContent('#library-message')).includes(`Added '${taken}'`));
       }
       await page.reload();
       await waitForHelpPage(page);
       const listed = await page.$$eval('#files a', (links) => links.map((a) => a.download));
       check(listed.includes('_hidden.wld') && listed.includes('_quorvin-save-mine.wld'),
             `library: ${listed}`);
     });

// The names of the library's list, as its links name the downloads.
async function listedNames(page) {
  return page.$$eval('#files a', (links) => links.map((a) => a.download));
}

// Waits until the canvas shows the native program's `screen`.
async function waitForNativeScreen(page, description, screen) {
  await waitFor(description, async () => firstDifference(await screenRows(page, 0, 480), screen) === null);
}

// The page keeps only its library, so the new-world dialog takes no name
// outside it and none of a save's temporary files: it says so, as the native
// program kept to one folder does, and asks again; the next name is saved,
// listed and kept.
const DialogNames = [
  {refused: '/mine.wld', taken: 'mine.wld'},
  {refused: '../mine.wld', taken: 'mine.wld'},
  {refused: '.quorvin-save-mine.wld', taken: '.mine.wld'},
];

for (const {refused, taken} of DialogNames) {
  test(`the new-world dialog refuses '${refused}' as a name outside the library; ` +
       `'${taken}' is saved and kept`, async (page, address) => {
    // The world-name prompt's Enter, then the defaults: 1 x 1, delay 0, Block.
    const dialog = ['key=20', 'key=0d', 'key=0d', 'key=0d', 'key=0d', 'key=0d'];
    const native = await runNative({}, ['--library', ...dialog, `text=${refused}`, 'key=0d']);
    check(native.output.startsWith('waiting'), `native: ${native.output}`);
    await page.goto(address);
    await waitForHelpPage(page);
    const before = await libraryContents(page);
    await leaveHelpPage(page);
    for (let i = 0; i < 5; ++i) await page.keyboard.press('Enter');
    await page.keyboard.type(refused);
    await page.keyboard.press('Enter');
    await waitForNativeScreen(page, `'${refused}' refused as the native program refuses it`,
                              native.screen);
    check(!await page.evaluate((name) => FS.analyzePath('/library/' + name).exists, refused),
          `a file '${refused}' was made`);
    // The editor, the run loop, then the exit prompt's default Y.
    await page.keyboard.type(taken);
    await page.keyboard.press('Enter');
    await page.waitForTimeout(300);
    await page.keyboard.press('Escape');
    await page.waitForTimeout(300);
    await page.keyboard.press('Escape');
    await page.waitForTimeout(300);
    await page.keyboard.press('Enter');
    const end = await waitForEnd(page);
    check(end.code === 0, `exit code ${end.code}, console ${end.console}`);
    const saved = await libraryFile(page, taken);
    check(saved && saved.toString('latin1').startsWith('1\t: World size X\r\n1\t: World size Y\r\n'),
          `'${taken}' is not the world saved`);
    await page.reload();
    await waitForHelpPage(page);
    const kept = await libraryFile(page, taken);
    check(kept && kept.equals(saved), `'${taken}' was not kept across the reload`);
    check((await listedNames(page)).includes(taken), `'${taken}' is not listed`);
    const names = (await libraryContents(page)).map(([name]) => name);
    check(JSON.stringify(names) === JSON.stringify([...before.map(([name]) => name), taken].sort()),
          `the library holds ${names}`);
  });
}

test('?world= naming a world outside the library opens nothing, says why, loses nothing',
     async (page, address) => {
       const example = '/examples/glider-gun.wld';
       const prompt = await runNative({}, ['--library', '--world', example, 'key=20']);
       const typed = await runNative({}, ['--library', '--world', example, 'key=20',
                                          `text=${example}`, 'key=0d']);
       check(prompt.output.startsWith('waiting') && typed.output.startsWith('waiting'),
             `native: ${prompt.output} ${typed.output}`);
       await page.goto(`${address}?world=${encodeURIComponent(example)}`);
       await waitForHelpPage(page);
       const before = await libraryContents(page);
       await waitFor('the console saying why the world is not opened', async () =>
         (await page.textContent('#console')).includes(`'${example}' is not opened`));
       await leaveHelpPage(page);
       await waitForNativeScreen(page, 'the world-name prompt', prompt.screen);
       // Typed at the prompt, the name is no file.
       await page.keyboard.type(example);
       await page.keyboard.press('Enter');
       await waitForNativeScreen(page, 'the typed name refused', typed.screen);
       await page.keyboard.press('Escape');
       const end = await waitForEnd(page);
       check(end.code === 0, `exit code ${end.code}`);
       const original = await readFile(path.join(top, 'worlds/glider-gun.wld'));
       const built = await page.evaluate((name) => Array.from(FS.readFile(name)), example);
       check(Buffer.from(built).equals(original), 'the built-in example changed');
       await page.reload();
       await waitForHelpPage(page);
       check(JSON.stringify(await libraryContents(page)) === JSON.stringify(before),
             'the library changed');
     });

test('a save\'s temporary files left in the library are neither listed nor stored',
     async (page, address) => {
       const world = await readFile(path.join(top, 'worlds/oscillators.wld'));
       const temporaries = ['.quorvin-save-abc123', '.quorvin-backup-abc123'];
       await page.goto(address);
       await waitForHelpPage(page);
       await page.evaluate((names) => names.forEach((name) => FS.writeFile('/library/' + name, 'x')),
                           temporaries);
       // Adding a file stores what changed in the library.
       await chooseFile(page, 'mine.wld', world);
       await waitFor('the file added', async () =>
         (await page.textContent('#library-message')).includes('Added \'mine.wld\' to the library'));
       const listed = await listedNames(page);
       check(listed.includes('mine.wld') && !listed.some((name) => temporaries.includes(name)),
             `library: ${listed}`);
       const keys = await storedKeys(page);
       check(keys.some((key) => key.endsWith('/mine.wld')) &&
             !keys.some((key) => temporaries.some((name) => key.endsWith('/' + name))),
             `storage: ${keys}`);
       await page.reload();
       await waitForHelpPage(page);
       const names = (await libraryContents(page)).map(([name]) => name);
       check(names.includes('mine.wld') && !names.some((name) => temporaries.includes(name)),
             `after the reload the library holds ${names}`);
     });

test('an added file whose name is longer than 255 bytes is refused; one of 255 is added',
     async (page, address) => {
       const world = await readFile(path.join(top, 'worlds/oscillators.wld'));
       // 256 bytes: letters, and 130 characters of which 126 take two bytes each.
       const tooLong = ['n'.repeat(252) + '.wld', '\u00e9'.repeat(126) + '.wld'];
       const longest = 'n'.repeat(251) + '.wld';
       await page.goto(address);
       await waitForHelpPage(page);
       const before = await libraryContents(page);
       for (const name of tooLong) {
         await page.evaluate(() => { document.getElementById('library-message').textContent = ''; });
         await chooseFile(page, name, world);
         await waitFor(`'${name.slice(0, 8)}...' refused`, async () => {
           const message = await page.textContent('#library-message');
           return message.startsWith('Not added') && message.includes('longer than 255 bytes');
         });
       }
       check(JSON.stringify(await libraryContents(page)) === JSON.stringify(before),
             'a refused file is in the library');
       await chooseFile(page, longest, world);
       await waitFor('the name of 255 bytes added', async () =>
         (await page.textContent('#library-message')).includes(`Added '${longest}'`));
       await page.reload();
       await waitForHelpPage(page);
       check((await listedNames(page)).includes(longest), 'the name of 255 bytes is not listed');
       const kept = await libraryFile(page, longest);
       check(kept && kept.equals(world), 'the file of a 255-byte name was not kept');
     });

async function main() {
  check(existsSync(path.join(site, 'index.html')), `no site in ${site} (run scripts/web.sh build)`);
  check(existsSync(reference), `no ${reference} (the native test build makes it)`);
  check(existsSync(nativeConverter), `no ${nativeConverter} (the native build makes it)`);
  const server = await serveSite(site);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({executablePath: findChromium(), headless: true,
                                         timeout: WaitLimit});
  let failed = 0;
  try {
    for (const {name, body} of tests) {
      // Each test starts with an empty browser storage.
      const context = await browser.newContext({acceptDownloads: true});
      const page = await context.newPage();
      page.setDefaultTimeout(WaitLimit);
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      try {
        await body(page, address);
        check(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
        console.log(`ok: ${name}`);
      } catch (error) {
        ++failed;
        console.log(`FAILED: ${name}\n  ${error.message}`);
        console.log(`  console panel: ${JSON.stringify(await page.textContent('#console').catch(() => ''))}`);
      } finally {
        await context.close();
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failed === 0 ? `all ${tests.length} browser tests passed` :
                             `${failed} of ${tests.length} browser tests failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
