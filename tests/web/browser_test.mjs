// Quorvin's page in real browsers: Debian's Chromium, Firefox ESR and
// WebKitGTK, each driven as engines.mjs says. The site (build/web/site, or
// the folder given as the first argument) is served from a local server on a
// free port for the run.
//   [ENGINES=chromium,firefox,webkit] node browser_test.mjs [SITE_DIR [WEB_REFERENCE [QUORVIN_CONVERT]]]
// ENGINES chooses the engines (all three by default), TESTS runs only the
// tests whose names hold that text. Every test runs in every engine but
// those its `skip` names, each with the reason. Every wait is bounded; the
// run ends by itself with exit code 0 when all checks passed.
import {cp, mkdtemp, readFile, rm, writeFile} from 'node:fs/promises';
import os from 'node:os';
import {existsSync} from 'node:fs';
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {deflateRawSync} from 'node:zlib';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {chosenEngines, EngineNames, launchEngine} from './engines.mjs';
import {clickButton, decodedPng, devicePixels, EditorWorld, holdButton, openFreshProfile,
        openWithWorld, serveSite, stopServer, tapButton, waitFor, waitForHelpPage, WaitLimit}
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

// The native converter's outcome for `bytes` named `name` (with the
// command's `options`): its exit code, messages and the world it wrote.
async function convertNatively(name, bytes, options = []) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'quorvin-web-convert-'));
  try {
    await writeFile(path.join(dir, name), bytes);
    let code = 0;
    let messages = '';
    try {
      execFileSync(nativeConverter, [...options, name, '-o', 'world.wld'],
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
// with the web_reference steps; returns its screen, outcome, console and files
// (those given, and those of the names `made` that it made).
async function runNative(files, steps, made = []) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'quorvin-web-reference-'));
  try {
    for (const [name, bytes] of Object.entries(files)) await writeFile(path.join(dir, name), bytes);
    const output = execFileSync(reference, [path.join(dir, '.screen'), ...steps],
                                {cwd: dir, encoding: 'latin1', timeout: WaitLimit});
    const screen = await readFile(path.join(dir, '.screen'));
    const result = {screen, output, files: {}};
    for (const name of Object.keys(files)) result.files[name] = await readFile(path.join(dir, name));
    for (const name of made) {
      if (existsSync(path.join(dir, name))) result.files[name] = await readFile(path.join(dir, name));
    }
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

// The same with the file made in the page, for a name no file on this
// machine can have (longer than 255 bytes): Firefox's and WebKit's drivers
// hand a chosen file over through the disk.
async function chooseFileMadeInPage(page, name, bytes) {
  await page.evaluate(([fileName, content]) => {
    const chosen = new DataTransfer();
    chosen.items.add(new File([new Uint8Array(content)], fileName));
    const input = document.getElementById('add-files');
    input.files = chosen.files;
    input.dispatchEvent(new Event('change', {bubbles: true}));
  }, [name, Array.from(bytes)]);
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



// The canvas's pixels as an array of [r, g, b] rows, read in the page.
async function screenRows(page, firstRow, rowCount) {
  return page.evaluate(([top, count]) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, top, 640, count).data;
    return Array.from(data);
  }, [firstRow, rowCount]);
}

// Waits until the screen has changed by itself three times, between looks at
// it: the program runs a world.
async function waitForScreenChanges(page, description) {
  let before = await screenRows(page, 0, 480);
  let changes = 0;
  await waitFor(description, async () => {
    const now = await screenRows(page, 0, 480);
    if (now.some((value, i) => value !== before[i])) ++changes;
    before = now;
    return changes >= 3;
  });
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
// A test: its name, optionally its options, and its body, called with a new
// page and the site's address. The options:
//   skip: {ENGINE: 'why it cannot run there'}  the engines it is left out of
//   phone: true                                the page is a phone's (engines.mjs's Phone)
function test(name, options, body) {
  if (typeof options === 'function') [options, body] = [{}, options];
  const skip = options.skip ?? {};
  for (const [engine, reason] of Object.entries(skip)) {
    check(EngineNames.includes(engine) && typeof reason === 'string' && reason,
          `test "${name}": skip names no engine or gives no reason: ${engine}`);
  }
  tests.push({name, body, skip, phone: Boolean(options.phone)});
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

// Print Screen pressed, and its key's event made in the page on the screen
// (WebDriver's keyboard has no such key): the picture is downloaded alike.
const PrintScreenWays = [
  {
    name: 'Print Screen',
    skip: {
      firefox: 'WebDriver\'s keyboard has no Print Screen key',
      webkit: 'WebDriver\'s keyboard has no Print Screen key',
    },
    press: (page) => page.keyboard.press('PrintScreen'),
  },
  {
    name: 'Print Screen\'s key event',
    skip: {},
    press: (page) => page.evaluate(() => document.getElementById('screen').dispatchEvent(
        new KeyboardEvent('keydown', {key: 'PrintScreen', code: 'PrintScreen', bubbles: true}))),
  },
];

for (const way of PrintScreenWays) {
  test(`${way.name} downloads a PNG of the screen`, {skip: way.skip}, async (page, address) => {
    await page.goto(address);
    await waitForHelpPage(page);
    const [download] = await Promise.all([page.waitForEvent('download', {timeout: WaitLimit}),
                                          way.press(page)]);
    check(/^quorvin-\d{4}-\d\d-\d\d-\d{6}\.png$/.test(download.suggestedFilename()),
          `name ${download.suggestedFilename()}`);
    const shot = await decodedPng(page, await readFile(await download.path()));
    check(shot.width === 640 && shot.height === 480,
          `the screenshot differs from the canvas: size ${shot.width} x ${shot.height}`);
    const difference = (await screenRows(page, 0, 480)).findIndex((byte, i) => byte !== shot.rgba[i]);
    check(difference === -1, `the screenshot differs from the canvas: byte ${difference}`);
  });
}

test('on a phone, a library file tapped downloads its bytes', {phone: true},
     async (page, address) => {
       await page.goto(address);
       await waitForHelpPage(page);
       const world = await libraryFile(page, 'glider-gun.wld');
       const [download] = await Promise.all([page.waitForEvent('download', {timeout: WaitLimit}),
                                             page.tap('#files a', {hasText: 'glider-gun.wld'})]);
       check(download.suggestedFilename() === 'glider-gun.wld', `name ${download.suggestedFilename()}`);
       check((await readFile(await download.path())).equals(world),
             'the download differs from the library\'s file');
     });

test('?world=glider-gun.wld runs the example world', async (page, address) => {
  await page.goto(`${address}?world=glider-gun.wld`);
  await waitForHelpPage(page);
  await page.keyboard.press('Space');
  // The world runs: the screen keeps changing by itself.
  await waitForScreenChanges(page, 'three generations drawn');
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

// Full screen in a window of one size, and in a window resized while in full
// screen.
const EscLeavesFullScreen = 'Esc in full screen is the browser\'s: it leaves full screen, and ' +
    'the page never sees the key (the program waits for a second Esc)';
const FullScreenCases = [
  {resized: false, skip: {firefox: EscLeavesFullScreen, webkit: EscLeavesFullScreen}},
  {
    resized: true,
    skip: {
      firefox: 'headless Firefox cannot set the page\'s size while in full screen',
      webkit: 'WebDriver\'s window resizing leaves full screen first',
    },
  },
];

for (const {resized, skip} of FullScreenCases) {
  test('F11 and Alt+Enter each switch full screen on and off, the screen scaled by whole multiples' +
       (resized ? ', the window resized in full screen' : ''), {skip},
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
         if (resized) {
           // The window resized while in full screen: three times over.
           await page.setViewportSize({width: 2000, height: 1500});
           await waitForPlacement(page, 'full screen in the larger window',
                                  (now) => inFullScreen(now) && now.width === 1920);
           await page.setViewportSize({width: 1300, height: 1000});
         }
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
}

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
async function waitForNativeScreen(page, description, screen, limitMs = WaitLimit) {
  await waitFor(description, async () => firstDifference(await screenRows(page, 0, 480), screen) === null,
                limitMs);
}

// How long a browser just started on a display of its own may take to draw
// its first page: a large display at a high pixel ratio is slow to start on
// a busy machine.
const FirstPageOnADisplayLimit = 3 * WaitLimit;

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
       const temporaries = ['.quorvin-save-abc123', '.mine.wld.quorvin-backup-abc123'];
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
         await chooseFileMadeInPage(page, name, world);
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

// ---------------------------------------------------------------------------
// Opening, sharing and adding worlds: the library's Open, Share and Remove,
// links that carry a world, ?world= names the library lacks, drops and
// pastes, and every bad input of these.

// Clicks the button whose accessible name is `name` (its aria-label, else
// its text).
async function pressButton(page, name) {
  const found = await page.evaluate((wanted) => {
    const named = Array.from(document.querySelectorAll('button')).filter((b) =>
      (b.getAttribute('aria-label') ?? b.textContent.trim()) === wanted);
    document.querySelectorAll('[data-test-press]').forEach((b) => b.removeAttribute('data-test-press'));
    if (named.length === 1) named[0].setAttribute('data-test-press', '');
    return named.length;
  }, name);
  check(found === 1, `${found} buttons named ${JSON.stringify(name)}`);
  await page.click('[data-test-press]');
}

// The accessible name of the element that has the focus.
async function focusedName(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    return element ? element.getAttribute('aria-label') || element.textContent.trim() : null;
  });
}

async function pageAddress(page) {
  return page.evaluate(() => location.href);
}

// Makes the page fail a test that sees a dialog box (alert, confirm, prompt).
async function refuseDialogBoxes(page) {
  await page.evaluate(() => {
    for (const name of ['alert', 'confirm', 'prompt']) {
      window[name] = () => { throw new Error(`the page used ${name}()`); };
    }
  });
}

// Shares `name` from the library's list; resolves to the link's href.
async function shareLink(page, name) {
  await pressButton(page, `Share ${name}`);
  await waitFor(`the link to ${name}`, () => page.evaluate((wanted) =>
    Array.from(document.querySelectorAll('a')).some((a) => a.textContent === `Link to ${wanted}`), name));
  return page.evaluate((wanted) =>
    Array.from(document.querySelectorAll('a')).find((a) => a.textContent === `Link to ${wanted}`).href,
  name);
}

// Opens `address` as a new visit (not a move within the page), and waits
// until the page said what became of the address, if it says anything.
async function visit(page, address) {
  await page.goto('about:blank');
  await page.goto(address);
  await waitForHelpPage(page);
  await waitFor('the address read', async () =>
    !(await page.textContent('#address-message')).startsWith('Reading'));
  return page.textContent('#address-message');
}

// A link made by the page for a file `name` holding `bytes` (whatever they
// are, so that links to worlds the page would not share can be tried).
async function linkFor(page, name, bytes) {
  return page.evaluate(([file, content]) => ShareLink.make(file, new Uint8Array(content)),
                       [name, Array.from(bytes)]);
}

// `length` bytes that nothing compresses, the same on every run: SHA-256 of
// a counter, block after block.
function noiseBytes(length) {
  const blocks = [];
  for (let i = 0; i * 32 < length; ++i) blocks.push(createHash('sha256').update(`noise ${i}`).digest());
  return Buffer.concat(blocks).subarray(0, length);
}

// A world file of `width` x `height` cells whose map is bytes at random but
// for those that end a row or the text (CR, LF, 0x1A): every one but the
// blank a live cell, and as little to compress as a world file can hold.
function noiseWorld(width, height) {
  const noise = noiseBytes(2 * width * height);
  let next = 0;
  // The longest generation; a delay of 0, not the longest (65535), so that
  // the world can be run in a test: 4 bytes fewer.
  const header = `${width}\t: World size X\r\n${height}\t: World size Y\r\n-2147483648\t: Generation\r\n` +
                 '0\t: Step delay\r\nStatus\t: Drawing mode\r\nThe world itself:\r\n';
  const rows = [];
  for (let y = 0; y < height; ++y) {
    const row = Buffer.alloc(width + 2);
    for (let x = 0; x < width; ++x) {
      let byte;
      do {
        byte = noise[next++];
      } while (byte === 0x0a || byte === 0x0d || byte === 0x1a);
      row[x] = byte;
    }
    row[width] = 0x0d;
    row[width + 1] = 0x0a;
    rows.push(row);
  }
  return Buffer.concat([Buffer.from(header, 'latin1'), ...rows]);
}

// The largest world that fits the screen as a file holds it with nothing
// else in it: 471 rows of 139 cells (471 x 139 = 65469 cells, and no other
// W x H under 65528 cells with W <= 639 and H <= 471 has more bytes of map).
const LargestFittingWorld = {width: 139, height: 471};

test('Open NAME starts the program on that world: after a yes while it runs, at once once it ended',
     async (page, address) => {
       await page.goto(address);
       await waitForHelpPage(page);
       await refuseDialogBoxes(page);
       check((await page.textContent('#open-how')).includes('To open a world, choose Open'),
             'the page does not say how to open a world');
       await pressButton(page, 'Open glider-gun.wld');
       await waitFor('the question before opening', async () =>
         (await page.textContent('#files')).includes('Quorvin is running: opening \'glider-gun.wld\''));
       check(await focusedName(page) === 'No, keep the program running',
             `the focus is on ${await focusedName(page)}`);
       await pressButton(page, 'No, keep the program running');
       check(!(await page.textContent('#files')).includes('Quorvin is running'), 'the question stays');
       check(await focusedName(page) === 'Open glider-gun.wld', 'the focus did not go back to Open');
       check(await pageAddress(page) === address, 'No opened the world all the same');
       await pressButton(page, 'Open glider-gun.wld');
       await pressButton(page, 'Yes, open glider-gun.wld');
       await waitFor('the page on the world', async () =>
         (await pageAddress(page)).endsWith('?world=glider-gun.wld'));
       await waitForHelpPage(page);
       check(await page.textContent('#address-message') === '', 'a message for a world it has');
       await page.keyboard.press('Space');
       await waitForScreenChanges(page, 'the world running');
       await page.keyboard.press('Control+c');
       check((await waitForEnd(page)).code === 255, 'Ctrl+C did not end the program');
       // The program ended: Open opens at once, and it is the world named.
       await pressButton(page, 'Open oscillators.wld');
       await waitFor('the page on the other world', async () =>
         (await pageAddress(page)).endsWith('?world=oscillators.wld'));
       await waitForHelpPage(page);
       const start = await libraryFile(page, 'oscillators.wld');
       await runAndSave(page);
       check((await waitForEnd(page)).code === 0, 'the program did not end with 0');
       const saved = await libraryFile(page, 'oscillators.wld');
       check(await nativeIdleForSave(start, saved, 'oscillators.wld') !== null,
             'the world saved is not the native program\'s oscillators.wld run');
     });

test('Remove NAME asks first: No keeps the file, Yes removes it for good; no dialog box',
     async (page, address) => {
       await page.goto(address);
       await waitForHelpPage(page);
       await refuseDialogBoxes(page);
       const before = await libraryContents(page);
       await pressButton(page, 'Remove oscillators.wld');
       await waitFor('the question before removing', async () =>
         (await page.textContent('#files')).includes('Remove \'oscillators.wld\' from the library?'));
       check(await focusedName(page) === 'No, keep oscillators.wld',
             `the focus is on ${await focusedName(page)}`);
       await pressButton(page, 'No, keep oscillators.wld');
       check(JSON.stringify(await libraryContents(page)) === JSON.stringify(before), 'No removed it');
       check(!(await page.textContent('#files')).includes('from the library?'), 'the question stays');
       await pressButton(page, 'Remove oscillators.wld');
       await pressButton(page, 'Yes, remove oscillators.wld');
       await waitFor('the removal said', async () =>
         (await page.textContent('#library-message')) === 'Removed \'oscillators.wld\' from the library.');
       check(!(await listedNames(page)).includes('oscillators.wld'), 'still listed');
       const expected = JSON.stringify(before.filter(([name]) => name !== 'oscillators.wld'));
       check(JSON.stringify(await libraryContents(page)) === expected, 'the library is not as it was less one file');
       await page.reload();
       await waitForHelpPage(page);
       check(JSON.stringify(await libraryContents(page)) === expected, 'the file is back after a reload');
     });

// The examples, a soup, and the largest world that fits the screen made as
// hard to compress as a world file can be.
test('a shared link opened in a new profile adds the world byte for byte and runs it',
     async (page, address) => {
       const {width, height} = LargestFittingWorld;
       const worlds = [
         ['glider-gun.wld', await readFile(path.join(top, 'worlds/glider-gun.wld'))],
         ['soup-300.wld', soupWorld(300, 200)],
         ['noise.wld', noiseWorld(width, height)],
       ];
       await page.goto(address);
       await waitForHelpPage(page);
       const fresh = await openFreshProfile(page);
       try {
         for (const [name, bytes] of worlds) {
           if (!await libraryFile(page, name)) {
             await chooseFile(page, name, bytes);
             await waitFor(`${name} added`, async () => (await listedNames(page)).includes(name));
           }
           const link = await shareLink(page, name);
           console.log(`  measured: the link to ${name} (${bytes.length} bytes) is ${link.length} characters`);
           check(link.length <= 1000000, `the link to ${name} is ${link.length} characters long`);
           check((await page.textContent('#share-output')).includes('carries the world itself'),
                 `${name}: ${await page.textContent('#share-output')}`);
           const said = await visit(fresh.page, link);
           const fromExamples = name === 'glider-gun.wld';
           check(said.includes(fromExamples ? `in your library already as '${name}'` :
                               `Added the world of this link to your library as '${name}'`),
                 `${name}: the page says ${JSON.stringify(said)}`);
           check((await pageAddress(fresh.page)).endsWith(`?world=${name}`),
                 `${name}: the address is ${await pageAddress(fresh.page)}`);
           const kept = await libraryFile(fresh.page, name);
           check(kept && kept.equals(bytes), `${name}: the library's file differs from the one shared`);
           if (name !== 'soup-300.wld') {
             await runAndSave(fresh.page);
             check((await waitForEnd(fresh.page)).code === 0, `${name}: the program did not end with 0`);
             const saved = await libraryFile(fresh.page, name);
             check(await nativeIdleForSave(bytes, saved, name) !== null,
                   `${name}: no native run of the world saved the same bytes`);
           }
           // A reload opens the world of the library; the link is not read again.
           await fresh.page.reload();
           await waitForHelpPage(fresh.page);
           check(await fresh.page.textContent('#address-message') === '', `${name}: read again`);
         }
         const errors = await fresh.errors();
         check(errors.length === 0, `errors on the new profile's page: ${errors}`);
       } finally {
         await fresh.close();
       }
     });

test('a link\'s world under a name taken gets a new name; the same world is not added twice',
     async (page, address) => {
       const mine = await readFile(path.join(top, 'worlds/oscillators.wld'));
       const theirs = soupWorld(40, 30);
       await page.goto(address);
       await waitForHelpPage(page);
       await chooseFile(page, 'mine.wld', mine);
       await waitFor('mine.wld added', async () => (await listedNames(page)).includes('mine.wld'));
       const link = await shareLink(page, 'mine.wld');
       const fresh = await openFreshProfile(page);
       try {
         await fresh.page.goto(address);
         await waitForHelpPage(fresh.page);
         await chooseFile(fresh.page, 'mine.wld', theirs);
         await waitFor('their mine.wld added', async () => (await listedNames(fresh.page)).includes('mine.wld'));
         const said = await visit(fresh.page, link);
         check(said.includes('as \'mine-2.wld\' (\'mine.wld\' is taken)'), `the page says ${said}`);
         check((await libraryFile(fresh.page, 'mine.wld')).equals(theirs), 'their mine.wld changed');
         check((await libraryFile(fresh.page, 'mine-2.wld')).equals(mine), 'mine-2.wld is not the world shared');
         const again = await visit(fresh.page, link);
         check(again.includes('in your library already as \'mine-2.wld\''), `the second time: ${again}`);
         check(await libraryFile(fresh.page, 'mine-3.wld') === null, 'the world was added twice');
       } finally {
         await fresh.close();
       }
       // Files chosen the same way: a name taken gets a new one, cut to 255 bytes when need be.
       const other = soupWorld(20, 20);
       await chooseFile(page, 'mine.wld', other);
       await waitFor('the file chosen under a new name', async () =>
         (await page.textContent('#library-message')) ===
             'Added \'mine.wld\' to the library as \'mine-2.wld\' (\'mine.wld\' is taken).');
       check((await libraryFile(page, 'mine.wld')).equals(mine), 'mine.wld was replaced');
       check((await libraryFile(page, 'mine-2.wld')).equals(other), 'mine-2.wld is not the file chosen');
       const longest = 'n'.repeat(251) + '.wld';
       for (const bytes of [mine, other]) {
         await chooseFile(page, longest, bytes);
         await waitFor('the long name added', async () =>
           (await page.textContent('#library-message')).startsWith('Added'));
         await page.evaluate(() => { document.getElementById('library-message').textContent = ''; });
       }
       const cut = 'n'.repeat(249) + '-2.wld';
       check((await libraryFile(page, cut))?.equals(other), `no file ${cut.length} bytes long named ${cut.slice(245)}`);
       check((await libraryFile(page, longest)).equals(mine), 'the file of the longest name was replaced');
     });

// Links that are cut, changed, not this page's, or that hold a world the
// program would not run: one sentence each, nothing stored, the program
// starting as without a world.
test('a bad link says what is wrong in one sentence and stores nothing', async (page, address) => {
  await page.goto(address);
  await waitForHelpPage(page);
  const before = await libraryContents(page);
  const good = await shareLink(page, 'glider-gun.wld');
  const [, count, data] = /#world=1\.(\d+)\.(.*)$/.exec(good);
  const base = good.slice(0, good.indexOf('#'));
  const changedAt = (at) => data.slice(0, at) + (data[at] === 'A' ? 'B' : 'A') + data.slice(at + 1);
  const foreign = deflateRawSync(Buffer.from('{"some other page": "its own data"}')).toString('base64url');
  const cases = [
    ['cut short by ten characters', good.slice(0, -10), 'This world link is cut short'],
    ['cut in half', base + `#world=1.${count}.${data.slice(0, data.length >> 1)}`, 'is cut short'],
    ['one character changed', base + `#world=1.${count}.${changedAt(data.length >> 1)}`,
     'This world link was changed after it was made'],
    ['its last character changed', base + `#world=1.${count}.${changedAt(data.length - 1)}`,
     'was changed after it was made'],
    ['a character that is no base64url', base + `#world=1.${count}.${data.slice(1)}!`,
     'was changed after it was made'],
    ['longer than it says', good + 'AAAA', 'was changed after it was made'],
    ['another page\'s data', base + `#world=1.${foreign.length}.${foreign}`,
     'This address ends in a fragment that is no world link of this page'],
    ['another page\'s fragment', base + '#state=eyJ4IjoxfQ', 'no world link of this page'],
    ['a later version', base + '#world=7.4.AAAA', 'of a kind (version 7) this page does not read'],
    ['a world too wide for the screen',
     await linkFor(page, 'wide.wld', soupWorld(640, 10)),
     'The world in this link cannot be run: its world of 640 x 10 cells does not fit the screen'],
    ['a world of too many cells', await linkFor(page, 'big.wld', soupWorld(256, 256)),
     'its world of 256 x 256 cells is too large'],
    ['a world of no cells', await linkFor(page, 'none.wld', Buffer.from('0\r\n5\r\n')),
     'its world of 0 x 5 cells is empty'],
    ['no world file', await linkFor(page, 'notes.wld', Buffer.from('Dear visitor,\r\n')),
     'its header holds a malformed number'],
  ];
  for (const [what, link, sentence] of cases) {
    const said = await visit(page, link);
    check(said.includes(sentence), `${what}: the page says ${JSON.stringify(said)}`);
    check(said.endsWith('.') && said.split('. ').length === 1, `${what}: not one sentence: ${said}`);
    check(said.includes('nothing was added to the library'), `${what}: ${said}`);
    check(JSON.stringify(await libraryContents(page)) === JSON.stringify(before), `${what}: the library changed`);
  }
  // The program goes on without a world: the help page, then the prompt.
  const native = await runNative({}, ['--library', 'key=20']);
  await leaveHelpPage(page);
  await waitForNativeScreen(page, 'the world-name prompt after a bad link', native.screen);
});

// A name no world may have in the library is made safe; it is only ever
// text on the page.
test('a link\'s name with a slash, "..", control characters or markup is stored under a safe name',
     async (page, address) => {
       const world = await readFile(path.join(top, 'worlds/oscillators.wld'));
       await page.goto(address);
       await waitForHelpPage(page);
       const names = [
         ['../up.wld', '_._up.wld'],
         ['a/b.wld', 'a_b.wld'],
         ['..', '_.'],
         ['bell\u0007and\nline.wld', 'bell_and_line.wld'],
         ['\u202egnp.wld', '_gnp.wld'],
         ['<img src=x onerror="window.quorvinHacked=1">.wld', '<img_src=x_onerror="window.quorvinHacked=1">.wld'],
       ];
       for (const [given, safe] of names) {
         const link = await linkFor(page, given, world);
         const said = await visit(page, link);
         check(said.includes(`as '${safe}' (renamed`), `${JSON.stringify(given)}: the page says ${said}`);
         check((await libraryFile(page, safe))?.equals(world), `${JSON.stringify(given)}: not stored as ${safe}`);
         check((await listedNames(page)).includes(safe), `${safe} is not listed`);
       }
       const markup = await page.evaluate(() => ({
         images: document.querySelectorAll('img').length,
         hacked: window.quorvinHacked,
         shown: document.getElementById('address-message').textContent,
       }));
       check(markup.images === 0 && markup.hacked === undefined, 'a name was put into the page as markup');
       check(markup.shown.includes('<img_src=x'), `the name is not shown as text: ${markup.shown}`);
     });

test('?world=nosuch.wld says on the page that the library has no such world, then the prompt',
     async (page, address) => {
       const native = await runNative({}, ['--library', '--world', 'nosuch.wld', 'key=20']);
       check(native.output.startsWith('waiting'), `native: ${native.output}`);
       await page.goto(`${address}?world=nosuch.wld`);
       await waitForHelpPage(page);
       const said = await page.textContent('#address-message');
       check(said === 'The address names the world \'nosuch.wld\', which is not in the library: ' +
                      'Quorvin starts without it, at its world-name prompt after the help page.',
             `the page says ${JSON.stringify(said)}`);
       await leaveHelpPage(page);
       await waitForNativeScreen(page, 'the world-name prompt', native.screen);
     });

// World files as odd as the reader takes: the page's check (links are
// checked before a world is kept) reads each as the native program does.
const OddWorlds = [
  ['as the program writes it', null],
  ['LF line ends', '3\n2\n0\n10\nBlock\nThe world itself:\n * \n* *\n'],
  ['a lone LF inside a row', '3\r\n2\r\n0\r\n0\r\nBlock\r\nThe world itself:\r\n*\n*\r\n***\r\n'],
  ['blank lines and blanks before the numbers', '\r\n  \t3\r\n\r\n 2 cells\r\n-5\r\n+7\r\nCross\r\nx\r\n***\r\n'],
  ['hexadecimal numbers', '$A\r\n$0002\r\n$FFFFFFFF\r\n$1F4\r\nstatus\r\nt\r\n**********\r\n'],
  ['the smallest generation', '1\r\n1\r\n-2147483648\r\n65535\r\nc\r\nt\r\n*\r\n'],
  ['a delay beyond 16 bits', '2\r\n1\r\n0\r\n70000\r\nB\r\nt\r\n**\r\n'],
  ['text after the numbers', '4\tcells\r\n2 rows\r\n3\tgen\r\n0\tms\r\nBlock\tx\r\nanything\r\n.\t*a\r\n\xff\x80 !\r\n'],
  ['0x1A in the map', '4\r\n3\r\n0\r\n0\r\nB\r\nt\r\n**\x1a*\r\n****\r\n****\r\n'],
  ['an empty fifth line', '3\r\n3\r\n0\r\n0\r\n\r\ntitle\r\nskipped\r\n***\r\n* *\r\n'],
  ['short, long and missing rows', '5\r\n4\r\n0\r\n0\r\nB\r\nt\r\n*\r\n*******\r\n\r\n'],
  ['a token cut after 32 bytes', '0'.repeat(31) + '39\r\n3\r\n0\r\n0\r\nB\r\nt\r\n***\r\n'],
  ['no map at all', '639\r\n1\r\n0\r\n0\r\nBlock\r\n'],
  ['the largest height', '139\r\n471\r\n0\r\n0\r\nB\r\nt\r\n*\r\n'],
  ['too wide for the screen', '640\r\n1\r\n0\r\n0\r\nB\r\nt\r\n*\r\n'],
  ['too high for the screen', '1\r\n472\r\n0\r\n0\r\nB\r\nt\r\n*\r\n'],
  ['a width that wraps past 16 bits', '70000\r\n1\r\n0\r\n0\r\nB\r\nt\r\n'],
  ['too many cells', '256\r\n256\r\n0\r\n0\r\nB\r\n'],
  ['-1 wide, so 65535', '-1\r\n1\r\n0\r\n'],
  ['a side of 0', '0\r\n10\r\n0\r\n0\r\nB\r\n'],
  ['one number only', '10\r\n'],
  ['a malformed width', '12a\r\n3\r\n'],
  ['a decimal generation out of range', '3\r\n3\r\n2147483648\r\n'],
  ['more than 32 bits of hexadecimal', '3\r\n3\r\n$100000000\r\n'],
  ['a sign alone', '3\r\n-\r\n'],
  ['a malformed delay', '3\r\n3\r\n0\r\nfast\r\nB\r\n'],
  ['a malformed delay in too large a world', '300\r\n300\r\n0\r\nfast\r\n'],
];

test('the page reads world files as the native program does', async (page, address) => {
  await page.goto(address);
  await waitForHelpPage(page);
  for (const [what, text] of OddWorlds) {
    const bytes = text === null ? await readFile(path.join(top, 'worlds/glider-gun.wld')) :
        Buffer.from(text, 'latin1');
    const shown = await page.evaluate((content) => {
      const read = WorldFile.read(new Uint8Array(content));
      return read.problem ? {problem: read.problem} :
          {world: Array.from(WorldFile.format(read.world))};
    }, Array.from(bytes));
    // The program: loaded and running, or ended with its code.
    const native = await runNative({'odd.wld': bytes}, ['--world', 'odd.wld', 'key=20', 'key=20']);
    const code = (/^exit (\d+)/.exec(native.output) ?? [])[1];
    if (native.output.startsWith('waiting')) {
      check(shown.world, `${what}: the page refuses a world the program runs: ${shown.problem}`);
      const converted = await convertNatively('odd.wld', bytes, ['--to', 'world']);
      check(converted.code === 0, `${what}: the converter refuses it: ${converted.messages}`);
      check(Buffer.from(shown.world).equals(converted.world),
            `${what}: the page reads another world than the program:\n` +
            `${Buffer.from(shown.world).toString('latin1')}\n${converted.world.toString('latin1')}`);
    } else {
      const problem = {1: /is (empty|too large)/, 2: /does not fit the screen/,
                       106: /malformed number/}[code];
      check(problem, `${what}: the program ${native.output.split('\n')[0]}`);
      check(shown.problem && problem.test(shown.problem),
            `${what}: the program ends with ${code}, the page says ${JSON.stringify(shown)}`);
    }
  }
});

test('Share refuses a world the program would not run, and says why', async (page, address) => {
  await page.goto(address);
  await waitForHelpPage(page);
  await chooseFile(page, 'wide.wld', soupWorld(640, 10));
  await waitFor('wide.wld added', async () => (await listedNames(page)).includes('wide.wld'));
  await pressButton(page, 'Share wide.wld');
  await waitFor('the refusal', async () => (await page.textContent('#share-output')).length > 0);
  const said = await page.textContent('#share-output');
  check(said === '\'wide.wld\' cannot be shared: its world of 640 x 10 cells does not fit the screen ' +
                 '(at most 639 across and 471 down), so the program would not run it.',
        `the page says ${JSON.stringify(said)}`);
  check(await page.$$eval('#share-output a', (links) => links.length) === 0, 'a link was made');
});

// A file too large for a link as it is (its text after the map is never
// read): the link holds the world as the program writes it.
test('a world file too large for a link as it is travels as the world the program writes',
     async (page, address) => {
       const world = await readFile(path.join(top, 'worlds/glider-gun.wld'));
       const big = Buffer.concat([world, noiseBytes(800000)]);
       const native = await convertNatively('big.wld', big, ['--to', 'world']);
       check(native.code === 0, `native: ${native.messages}`);
       await page.goto(address);
       await waitForHelpPage(page);
       await chooseFile(page, 'big.wld', big);
       await waitFor('big.wld added', async () => (await listedNames(page)).includes('big.wld'));
       const link = await shareLink(page, 'big.wld');
       check((await page.textContent('#share-output')).includes('holds the world as Quorvin writes it'),
             `the page says ${await page.textContent('#share-output')}`);
       const fresh = await openFreshProfile(page);
       try {
         await visit(fresh.page, link);
         check((await libraryFile(fresh.page, 'big.wld'))?.equals(native.world),
               'the world of the link is not the one the converter writes');
       } finally {
         await fresh.close();
       }
     });

// Dropped as the browser hands over a drop: a DataTransfer of files (a
// folder is an entry that says so).
async function dropOnPage(page, files, folders = []) {
  return page.evaluate(([given, folderNames]) => {
    const data = new DataTransfer();
    for (const {name, bytes, size} of given) {
      data.items.add(new File([bytes ? new Uint8Array(bytes) : new Uint8Array(size)], name));
    }
    for (const name of folderNames) data.items.add(new File([], name));
    const entry = DataTransferItem.prototype.webkitGetAsEntry;
    DataTransferItem.prototype.webkitGetAsEntry = function() {
      const file = this.getAsFile();
      if (file && folderNames.includes(file.name)) return {isDirectory: true, isFile: false, name: file.name};
      return entry ? entry.call(this) : null;
    };
    const drop = new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true});
    document.getElementById('console').dispatchEvent(drop);
    DataTransferItem.prototype.webkitGetAsEntry = entry;
    return drop.defaultPrevented;
  }, [files.map((file) => ({...file, bytes: file.bytes && Array.from(file.bytes)})), folders]);
}

test('files dropped on the page go the way of the file chooser; a folder, an empty file and a huge one are refused',
     async (page, address) => {
       const world = await readFile(path.join(top, 'worlds/oscillators.wld'));
       const native = await convertNatively('gosper.rle', GosperRle);
       check(native.code === 0, `native: ${native.messages}`);
       check(native.world.toString('latin1').startsWith('159\t: World size X\r\n117\t: World size Y\r\n' +
                                                          '0\t: Generation\r\n50\t: Step delay\r\n'),
             'the converter does not give a pattern the screen\'s world at 50 ms');
       await page.goto(address);
       await waitForHelpPage(page);
       const before = await libraryContents(page);
       const taken = await dropOnPage(page, [
         {name: 'gosper.rle', bytes: Buffer.from(GosperRle)},
         {name: 'mine.wld', bytes: world},
         {name: 'empty.wld', bytes: Buffer.alloc(0)},
         {name: 'huge.wld', size: 16 * 1024 * 1024 + 1},
         {name: '<b>bold</b>.wld', bytes: world},
       ], ['patterns']);
       check(taken, 'the drop was left to the browser');
       await waitFor('every dropped thing answered', async () =>
         (await page.textContent('#library-message')).split('\n').length === 6);
       const lines = (await page.textContent('#library-message')).split('\n');
       const expected = [
         'Not added: \'patterns\' is a folder; drop the files in it instead.',
         'Added \'gosper.wld\' to the library.',
         'Added \'mine.wld\' to the library.',
         'Not added: \'empty.wld\' is empty (0 bytes).',
         'Not added: \'huge.wld\' is larger than 16 MiB.',
         'Added \'<b>bold<_b>.wld\' to the library (renamed: a world\'s name here holds no slash, ' +
             'blank or control character, and no dot first).',
       ];
       check(JSON.stringify(lines) === JSON.stringify(expected), `the page says ${JSON.stringify(lines)}`);
       check((await libraryFile(page, 'gosper.wld')).equals(native.world), 'gosper.wld is not the converter\'s world');
       check((await libraryFile(page, 'mine.wld')).equals(world), 'mine.wld differs from the file dropped');
       check(await page.evaluate(() => document.querySelectorAll('#files b').length) === 0,
             'a dropped name was put into the page as markup');
       const names = (await libraryContents(page)).map(([name]) => name);
       check(JSON.stringify(names) === JSON.stringify(
                 [...before.map(([name]) => name), '<b>bold<_b>.wld', 'gosper.wld', 'mine.wld'].sort()),
             `the library holds ${names}`);
     });

// Pasted as the browser hands over a paste on the element `target`: a
// ClipboardEvent with the text. Where an engine's ClipboardEvent drops the
// data given (Firefox ESR's), the page's paste handler gets an event of the
// same shape.
async function pasteOnPage(page, text, target = 'console') {
  return page.evaluate(([pasted, id]) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    const element = document.getElementById(id);
    const paste = new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true});
    if (paste.clipboardData && paste.clipboardData.getData('text/plain') === pasted) {
      element.dispatchEvent(paste);
      return paste.defaultPrevented;
    }
    const handed = {target: element, clipboardData: data, defaultPrevented: false,
                    preventDefault() { this.defaultPrevented = true; }};
    takePaste(handed);
    return handed.defaultPrevented;
  }, [text, target]);
}

test('pattern text pasted on the page, or put in its field, becomes a world; text that is no pattern is refused',
     async (page, address) => {
       const named = '#N Gosper glider gun\n' + GosperRle;
       const native = await convertNatively('gun.rle', named);
       check(native.code === 0, `native: ${native.messages}`);
       const cells = '!Name: glider\n.O.\n..O\nOOO\n';
       const nativeCells = await convertNatively('glider.cells', cells);
       await page.goto(address);
       await waitForHelpPage(page);
       const message = () => page.textContent('#library-message');
       check(await pasteOnPage(page, named), 'the paste was left to the browser');
       await waitFor('the pasted pattern added', async () =>
         (await message()) === 'Added \'Gosper_glider_gun.wld\' to the library.');
       check((await libraryFile(page, 'Gosper_glider_gun.wld')).equals(native.world),
             'the pasted pattern is not the converter\'s world');
       // The same again is in the library already; another one of that name gets a new name.
       await pasteOnPage(page, named);
       await waitFor('the same paste', async () =>
         (await message()) === '\'Gosper_glider_gun.wld\' is in the library already, unchanged.');
       await pasteOnPage(page, '#N Gosper glider gun\nx = 3, y = 1\n3o!\n');
       await waitFor('another pattern of the name', async () => (await message()) ===
           'Added \'Gosper_glider_gun.wld\' to the library as \'Gosper_glider_gun-2.wld\' ' +
           '(\'Gosper_glider_gun.wld\' is taken).');
       const before = await libraryContents(page);
       for (const [text, reason] of [['hello, world', 'Not added: the pasted text is no pattern'],
                                     ['   \n\t\n', 'Not added: the pasted text is empty.']]) {
         await page.evaluate(() => { document.getElementById('library-message').textContent = ''; });
         await pasteOnPage(page, text);
         await waitFor(`the refusal of ${JSON.stringify(text)}`, async () => (await message()).startsWith(reason));
       }
       check(JSON.stringify(await libraryContents(page)) === JSON.stringify(before), 'a refused paste stored something');
       // A paste into the pattern field is the field's; Add pattern adds what it holds.
       check(!await pasteOnPage(page, cells, 'pattern-text'), 'a paste into the field was taken from it');
       await page.evaluate((text) => { document.getElementById('pattern-text').value = text; }, cells);
       await pressButton(page, 'Add pattern');
       await waitFor('the field\'s pattern added', async () => (await message()) === 'Added \'glider.wld\' to the library.');
       check((await libraryFile(page, 'glider.wld')).equals(nativeCells.world), 'glider.wld is not the converter\'s world');
       check(await page.evaluate(() => document.getElementById('pattern-text').value) === '',
             'the field keeps the pattern added');
     });

// ---------------------------------------------------------------------------
// Small and touch screens, the keyboard and the focus.

// Follows the key bytes the program is given: window.quorvinKeyBytes lists
// them, emptied by takeKeyBytes.
async function followKeyBytes(page) {
  await page.evaluate(() => {
    window.quorvinKeyBytes = [];
    Module.quorvinKeyBytesQueued = (bytes) => window.quorvinKeyBytes.push(...bytes);
  });
}

async function takeKeyBytes(page) {
  return page.evaluate(() => window.quorvinKeyBytes.splice(0));
}

// Waits until the program was given at least `count` bytes, and takes them.
async function waitForKeyBytes(page, description, count) {
  await waitFor(description, () => page.evaluate((n) => window.quorvinKeyBytes.length >= n, count));
  return takeKeyBytes(page);
}

const sameBytes = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// A world whose run loop waits the longest step delay (65.5 s) before its
// first cycle, so that keys given meanwhile stay in the key stream.
const SlowWorld = Buffer.from(
    '80\t: World size X\r\n60\t: World size Y\r\n0\t: Generation\r\n' +
    '65535\t: Step delay\r\nBlock\t: Drawing mode\r\nThe world itself:\r\n', 'latin1');

// Opens the page on the slow world, past the help page, with the on-screen
// keys shown (the Keys button), the bytes followed.
async function openSlowWorldWithKeys(page, address) {
  await openWithWorld(page, address, 'slow.wld', SlowWorld);
  await followKeyBytes(page);
  await leaveHelpPage(page);
  await waitForKeyBytes(page, 'the Space that left the help page', 1);
  await page.click('#show-keys');
  await waitFor('the on-screen keys', () => page.isVisible('#touch-keys'));
}

// Where the screen and the on-screen keys are, and whether the page
// scrolls across.
async function screenLayout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return {x: r.x, y: r.y, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
    };
    const keys = document.getElementById('touch-keys');
    return {screen: box(document.getElementById('screen')),
            keys: keys.hidden ? null : box(keys),
            controls: box(document.getElementById('screen-controls')),
            windowWidth: window.innerWidth, windowHeight: window.innerHeight,
            ratio: window.devicePixelRatio,
            scrollsAcross: document.documentElement.scrollWidth > document.documentElement.clientWidth ||
                document.body.scrollWidth > document.documentElement.clientWidth};
  });
}

// What is wrong with a layout, or null: the screen (and the keys, when
// shown) inside the window, the page not scrolling across.
function layoutFault(layout) {
  const inside = (b) => b.x >= 0 && b.y >= 0 && b.right <= layout.windowWidth + 0.01 &&
      b.bottom <= layout.windowHeight + 0.01;
  if (layout.scrollsAcross) return 'the page scrolls across';
  if (!inside(layout.screen)) return 'the screen is not all inside the window';
  if (layout.keys && !inside(layout.keys)) return 'the keys are not all inside the window';
  return null;
}

// The screen's pixels as drawn, measured in device pixels across its
// middle row and down its middle column: the widths of the runs of one
// colour, the screen filled with a checkerboard of two.
async function drawnPixelWidths(page, layout) {
  await page.evaluate(() => {
    const context = document.getElementById('screen').getContext('2d');
    const image = context.createImageData(640, 480);
    for (let i = 0; i < 640 * 480; ++i) {
      const odd = (i % 640 + Math.floor(i / 640)) % 2 === 1;
      image.data.set(odd ? [0, 0, 255, 255] : [255, 0, 0, 255], 4 * i);
    }
    context.putImageData(image, 0, 0);
  });
  // Drawn on the page by the second frame.
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
  // Strips a CSS pixel thin, from edges 4 CSS pixels apart (whole device
  // pixels at every ratio measured).
  const {screen} = layout;
  const left = Math.max(0, Math.floor((screen.x - 1) / 4) * 4);
  const top = Math.max(0, Math.floor((screen.y - 1) / 4) * 4);
  const across = {x: left, y: Math.floor(screen.y + screen.height / 2),
                  width: Math.min(layout.windowWidth, Math.ceil(screen.right + 1)) - left, height: 1};
  const down = {x: Math.floor(screen.x + screen.width / 2), y: top, width: 1,
                height: Math.min(layout.windowHeight, Math.ceil(screen.bottom + 1)) - top};
  const runs = (pixels, step, count) => {
    const widths = [];
    let last = null;
    for (let i = 0; i < count; ++i) {
      const at = 4 * i * step;
      const [r, g, b] = pixels.rgba.slice(at, at + 3);
      const colour = r === 255 && g === 0 && b === 0 ? 'red' : r === 0 && g === 0 && b === 255 ? 'blue' : null;
      if (colour === null) {
        last = null;
        continue;
      }
      if (colour === last) ++widths[widths.length - 1]; else widths.push(1);
      last = colour;
    }
    return widths;
  };
  const row = await devicePixels(page, across);
  const column = await devicePixels(page, down);
  return {across: runs(row, 1, row.width), down: runs(column, column.width, column.height)};
}

const PhoneWindows = [[360, 640], [390, 844]];
const DesktopWindows = [[1366, 768], [1920, 1080], [3840, 2160]];
const PixelRatios = [1, 1.25, 1.5, 2, 3];

// Every window at each pixel ratio, on a display of that ratio: phones with
// touch (the keys shown), desktops without. A desktop always gets a whole
// multiple; a phone gets one where it is large enough, else the screen
// fills the window's width. Where the engine makes no touch screen
// (WebKit), the keys are shown with the Keys button instead, which leaves
// the same room.
const WholeRatiosOnly = 'WebKitGTK\'s pixel ratio is GTK\'s window scale (GDK_SCALE), a whole number';
for (const ratio of PixelRatios) {
  test(`at a pixel ratio of ${ratio}, in every window size, the whole screen shows, the page never ` +
       'scrolls across, and a whole multiple draws every pixel equally wide',
  {skip: Number.isInteger(ratio) ? {} : {webkit: WholeRatiosOnly}}, async (page, address) => {
    // The help page drawn whole, so that the program draws nothing more
    // until a key is pressed.
    const help = await runNative({}, []);
    const cases = [...PhoneWindows.map(([width, height]) => ({width, height, ratio, touch: true})),
                   ...DesktopWindows.map(([width, height]) => ({width, height, ratio, touch: false}))];
    for (const display of cases) {
      const name = `${display.width} x ${display.height} at ${ratio}${display.touch ? ' with touch' : ''}`;
      const shown = await page.context().openOnDisplay(display);
      try {
        await shown.goto(address);
        await waitForNativeScreen(shown, `${name}: the help page drawn whole`, help.screen,
                                  FirstPageOnADisplayLimit);
        if (display.touch && !shown.touchScreen) {
          await shown.click('#show-keys');
          await waitFor('the on-screen keys', () => shown.isVisible('#touch-keys'));
        }
        check(await shown.isVisible('#touch-keys') === display.touch,
              `${name}: the on-screen keys are ${display.touch ? 'not ' : ''}shown`);
        const layout = await screenLayout(shown);
        check(layout.ratio === ratio, `${name}: the page sees a pixel ratio of ${layout.ratio}`);
        const fault = layoutFault(layout);
        check(fault === null, `${name}: ${fault} (${JSON.stringify(layout)})`);
        const deviceWidth = layout.screen.width * ratio;
        const multiple = Math.round(deviceWidth / 640);
        const whole = multiple >= 1 && Math.abs(deviceWidth - 640 * multiple) < 0.05 &&
            Math.abs(layout.screen.height * ratio - 480 * multiple) < 0.05;
        if (!display.touch) check(whole, `${name}: ${deviceWidth} device pixels wide, no whole multiple`);
        if (whole) {
          // The next multiple would not fit above the controls.
          const room = layout.windowHeight - layout.screen.y - layout.controls.height;
          check(640 * (multiple + 1) / ratio > layout.windowWidth ||
                480 * (multiple + 1) / ratio > room,
                `${name}: drawn ${multiple} times over, where ${multiple + 1} would fit`);
          const widths = await drawnPixelWidths(shown, layout);
          for (const [direction, runs, count] of [['across', widths.across, 640], ['down', widths.down, 480]]) {
            const uneven = runs.findIndex((run) => run !== multiple);
            check(runs.length === count && uneven < 0,
                  `${name}: ${runs.length} pixels ${direction} the screen, the ${uneven + 1}th ` +
                  `${runs[uneven]} device pixels wide, not ${multiple}`);
          }
        } else {
          check(layout.screen.width >= 0.9 * layout.windowWidth,
                `${name}: scaled to fill, the screen is ${layout.screen.width} of ${layout.windowWidth} wide`);
        }
      } finally {
        await shown.context().close();
      }
    }
  });
}

// Waits until the screen of `page` is drawn `wanted` device pixels wide at
// the pixel ratio `ratio`, all of it in the window.
async function waitForScreenWidth(page, description, ratio, wanted) {
  let layout = null;
  try {
    await waitFor(description, async () => {
      layout = await screenLayout(page);
      return layout.ratio === ratio && layoutFault(layout) === null &&
          Math.abs(layout.screen.width * ratio - wanted) < 0.05;
    });
  } catch (error) {
    throw new Error(`${error.message}; last seen ${JSON.stringify(layout)}`);
  }
}

test('the screen is fitted again when the window\'s size changes', async (page, address) => {
  await page.setViewportSize({width: 1920, height: 1080});
  await page.goto(address);
  await waitForHelpPage(page);
  await waitForScreenWidth(page, 'twice over in 1920 x 1080', 1, 1280);
  await page.setViewportSize({width: 1366, height: 768});
  await waitForScreenWidth(page, 'once in 1366 x 768', 1, 640);
  // A window narrower than the screen: the screen fills its width.
  await page.setViewportSize({width: 400, height: 700});
  await waitFor('the screen within a window 400 wide', async () => {
    const layout = await screenLayout(page);
    return layoutFault(layout) === null && layout.screen.width >= 360;
  });
});

// The same window moved to displays of other scalings.
test('the screen is fitted again when the window\'s pixel ratio changes', {
  skip: {webkit: 'WebKitGTK takes its pixel ratio from GTK\'s window scale once, when it starts'},
}, async (page, address) => {
  await page.setViewportSize({width: 1366, height: 768});
  await page.goto(address);
  await waitForHelpPage(page);
  await waitForScreenWidth(page, 'once at a pixel ratio of 1', 1, 640);
  // 640 device pixels, 512 CSS ones.
  await page.setDevicePixelRatio(1.25);
  await waitForScreenWidth(page, 'once at a pixel ratio of 1.25', 1.25, 640);
  await page.setDevicePixelRatio(2);
  await waitForScreenWidth(page, 'twice over at a pixel ratio of 2', 2, 1280);
  await page.setDevicePixelRatio(1);
  await waitForScreenWidth(page, 'once at a pixel ratio of 1 again', 1, 640);
});

// The bytes of the PC's keys (its scan codes: 72 Up, 80 Down, 75 Left, 77
// Right, 71 Home, 79 End, 83 Del), each on-screen key by name with the
// keyboard's key that gives them.
const ScreenKeys = [
  {name: 'Esc', key: 'Escape', bytes: [27]},
  {name: 'Enter', key: 'Enter', bytes: [13]},
  {name: 'Space', key: 'Space', bytes: [32]},
  {name: 'Up', key: 'ArrowUp', bytes: [0, 72]},
  {name: 'Down', key: 'ArrowDown', bytes: [0, 80]},
  {name: 'Left', key: 'ArrowLeft', bytes: [0, 75]},
  {name: 'Right', key: 'ArrowRight', bytes: [0, 77]},
  {name: 'H', key: 'h', bytes: [104]},
  {name: 'E', key: 'e', bytes: [101]},
  {name: 'R', key: 'r', bytes: [114]},
  {name: 'C', key: 'c', bytes: [99]},
  {name: 'S', key: 's', bytes: [115]},
  {name: 'Y', key: 'y', bytes: [121]},
  {name: 'N', key: 'n', bytes: [110]},
  {name: '+', key: '+', bytes: [43]},
  {name: '\u2212', key: '-', bytes: [45]},
  {name: 'Backspace', key: 'Backspace', bytes: [8]},
  {name: 'Del', key: 'Delete', bytes: [0, 83]},
  {name: 'Home', key: 'Home', bytes: [0, 71]},
  {name: 'End', key: 'End', bytes: [0, 79]},
];

test('each on-screen key gives the bytes of the PC\'s key, as the keyboard\'s key does; ' +
     'Tab and Shift+Tab go to the program', async (page, address) => {
  await openSlowWorldWithKeys(page, address);
  for (const {name, key, bytes} of ScreenKeys) {
    // The on-screen key, then the keyboard's: each once, in this order.
    await clickButton(page, name);
    await page.keyboard.press(key);
    const given = await waitForKeyBytes(page, `the bytes of ${name}`, 2 * bytes.length);
    check(sameBytes(given, [...bytes, ...bytes]),
          `${name}: ${JSON.stringify(given)}, not ${JSON.stringify(bytes)} from each`);
    check(await page.evaluate(() => document.activeElement.id) === 'screen',
          `${name}: the screen lost the focus`);
  }
  for (const [key, bytes] of [['Tab', [9]], ['Shift+Tab', [0, 15]]]) {
    await page.keyboard.press(key);
    const given = await waitForKeyBytes(page, `the bytes of ${key}`, bytes.length);
    check(sameBytes(given, bytes), `${key}: ${JSON.stringify(given)}, not ${JSON.stringify(bytes)}`);
    check(await page.evaluate(() => document.activeElement.id) === 'screen',
          `${key} moved the focus off the screen`);
  }
  await page.keyboard.press('Control+c');
  check((await waitForEnd(page)).code === 255, 'Ctrl+C did not end the program');
});

test('an on-screen key held down repeats, queuing no more than 16 bytes', async (page, address) => {
  await openSlowWorldWithKeys(page, address);
  let stop;
  const released = new Promise((resolve) => { stop = resolve; });
  const holding = holdButton(page, '+', released);
  // Its failure is seen below, once the wait ends.
  holding.catch(() => {});
  try {
    await waitFor('16 bytes of the held +', () => page.evaluate(() => window.quorvinKeyBytes.length >= 16));
    // As long again as the repeats took to fill the stream.
    await page.waitForTimeout(1000);
  } finally {
    stop();
    await holding;
  }
  const given = await takeKeyBytes(page);
  check(given.length === 16 && given.every((byte) => byte === 43),
        `holding + gave ${JSON.stringify(given)}`);
  // A key pressed anew still goes in.
  await clickButton(page, '+');
  check(sameBytes(await waitForKeyBytes(page, 'a + pressed after the held one', 1), [43]),
        'a + pressed after the held one was not given');
  await page.keyboard.press('Control+c');
  check((await waitForEnd(page)).code === 255, 'Ctrl+C did not end the program');
});

// The browser's own keys, as KeyboardEvent code, key and modifiers.
const BrowserKeys = [
  {code: 'F5', key: 'F5'}, {code: 'F5', key: 'F5', shiftKey: true}, {code: 'F5', key: 'F5', ctrlKey: true},
  {code: 'KeyR', key: 'r', ctrlKey: true}, {code: 'KeyR', key: 'R', ctrlKey: true, shiftKey: true},
  {code: 'KeyF', key: 'f', ctrlKey: true},
  {code: 'Equal', key: '=', ctrlKey: true}, {code: 'Equal', key: '+', ctrlKey: true, shiftKey: true},
  {code: 'Minus', key: '-', ctrlKey: true}, {code: 'Digit0', key: '0', ctrlKey: true},
  {code: 'NumpadAdd', key: '+', ctrlKey: true}, {code: 'NumpadSubtract', key: '-', ctrlKey: true},
  // A German keyboard's + key, where a US keyboard has ].
  {code: 'BracketRight', key: '+', ctrlKey: true},
  {code: 'F12', key: 'F12'},
  {code: 'KeyI', key: 'I', ctrlKey: true, shiftKey: true},
  {code: 'KeyJ', key: 'J', ctrlKey: true, shiftKey: true},
  {code: 'KeyK', key: 'K', ctrlKey: true, shiftKey: true},
];

// Dispatches a key press on the screen; resolves to whether it was left
// to the browser (its default not prevented).
async function leftToTheBrowser(page, key) {
  return page.evaluate((init) => document.getElementById('screen').dispatchEvent(
      new KeyboardEvent('keydown', {...init, bubbles: true, cancelable: true})), key);
}

test('the screen has the focus when the page opens; F6 hands it to the page, where Tab reaches ' +
     'the library, a click gives it back, and the browser keeps its own keys', async (page, address) => {
  await page.goto(address);
  await waitForHelpPage(page);
  await followKeyBytes(page);
  const focused = () => page.evaluate(() => {
    const element = document.activeElement;
    return element.id || element.tagName + (element.closest('#files') ? ' in the library' : '');
  });
  check(await focused() === 'screen', `the focus is on ${await focused()} when the page opens`);
  check((await page.textContent('#status')).includes('type on the keyboard'),
        `status: ${await page.textContent('#status')}`);
  check(!await page.isVisible('#touch-keys'), 'the on-screen keys are shown without touch');
  await page.keyboard.press('Tab');
  check(sameBytes(await waitForKeyBytes(page, 'the Tab', 1), [9]), 'Tab did not give 9');
  check(await focused() === 'screen', `Tab moved the focus to ${await focused()}`);
  // F6: the focus goes to what follows the screen; the program gets nothing.
  await page.keyboard.press('F6');
  check(await focused() === 'full-screen', `F6 moved the focus to ${await focused()}`);
  for (let tabs = 0; await focused() !== 'A in the library'; ++tabs) {
    check(tabs < 40, `40 Tabs after F6 never reached the library, the focus on ${await focused()}`);
    await page.keyboard.press('Tab');
  }
  await page.keyboard.press('x');
  await page.waitForTimeout(100);
  check(sameBytes(await takeKeyBytes(page), []), 'keys away from the screen reached the program');
  // A click on the screen gives it the focus back, and the keys.
  await page.click('#screen');
  check(await focused() === 'screen', `after a click on the screen the focus is on ${await focused()}`);
  // With the on-screen keys shown, F6 passes them by too.
  await page.click('#show-keys');
  check(await focused() === 'screen', `after the Keys button the focus is on ${await focused()}`);
  await page.keyboard.press('F6');
  check(await focused() === 'full-screen', `with the keys shown F6 moved the focus to ${await focused()}`);
  await page.click('#screen');
  for (const key of BrowserKeys) {
    check(await leftToTheBrowser(page, key), `${JSON.stringify(key)} was kept from the browser`);
  }
  check(await page.evaluate(() => {
    window.quorvinKeptFromBrowser = null;
    document.addEventListener('keydown', (event) => {
      window.quorvinKeptFromBrowser = event.defaultPrevented;
    });
  }) === undefined, 'no listener');
  await page.keyboard.press('Control+f');
  check(await page.evaluate(() => window.quorvinKeptFromBrowser) === false,
        'Ctrl+F from the keyboard was kept from the browser');
  // A function key the browser does not keep is the program's.
  check(!await leftToTheBrowser(page, {code: 'F7', key: 'F7'}), 'F7 was left to the browser');
  check(sameBytes(await waitForKeyBytes(page, 'the bytes of F7', 2), [0, 65]),
        'the browser\'s keys reached the program, or F7 did not');
  await page.keyboard.press('Space');
  check(sameBytes(await waitForKeyBytes(page, 'the Space', 1), [32]), 'Space did not give 32');
});

// Keys pressed while the focus is on the page, not the screen, are the
// page's: none of them reaches the program.
test('keys away from the screen are the page\'s: Esc answers the library\'s question, Enter and ' +
     'Space press its buttons, the pattern field takes typing, Ctrl+V pastes; after Open the screen ' +
     'has the focus', async (page, address) => {
  await page.goto(address);
  await waitForHelpPage(page);
  await refuseDialogBoxes(page);
  await followKeyBytes(page);
  const noBytes = async (description) => {
    await page.waitForTimeout(100);
    const given = await takeKeyBytes(page);
    check(given.length === 0, `${description} gave the program ${JSON.stringify(given)}`);
  };
  const question = () => page.evaluate(() => document.querySelector('.library-question') !== null);
  // Esc in the question Open asks while the program runs: No.
  await pressButton(page, 'Open glider-gun.wld');
  await waitFor('the question before opening', question);
  await page.keyboard.press('Escape');
  await waitFor('the question answered by Esc', async () => !await question());
  check(await focusedName(page) === 'Open glider-gun.wld', `after Esc the focus is on ${await focusedName(page)}`);
  await noBytes('Esc in the question');
  // Enter on Share, Space on Remove (whose question Esc answers too).
  await page.evaluate(() => document.querySelector('[aria-label="Share glider-gun.wld"]').focus());
  await page.keyboard.press('Enter');
  await waitFor('the link Enter on Share made', () => page.evaluate(() =>
    Array.from(document.querySelectorAll('a')).some((a) => a.textContent === 'Link to glider-gun.wld')));
  await page.evaluate(() => document.querySelector('[aria-label="Remove oscillators.wld"]').focus());
  await page.keyboard.press('Space');
  await waitFor('the question Space on Remove asked', question);
  await page.keyboard.press('Escape');
  await waitFor('the question answered by Esc', async () => !await question());
  check((await listedNames(page)).includes('oscillators.wld'), 'Esc removed the world');
  await noBytes('Enter and Space on the library\'s buttons');
  // Typing in the pattern field.
  await page.click('#pattern-text');
  await page.keyboard.type('2o$2o!');
  check(await page.inputValue('#pattern-text') === '2o$2o!',
        `the pattern field holds ${JSON.stringify(await page.inputValue('#pattern-text'))}`);
  await noBytes('typing in the pattern field');
  // Ctrl+V on the page outside the screen and its fields: the paste is the
  // page's (whatever the clipboard holds).
  await page.click('#library h2');
  check(await page.evaluate(() => document.activeElement === document.body),
        'a click on the library\'s heading left the focus on a control');
  await page.evaluate(() => {
    window.quorvinPastes = 0;
    document.addEventListener('paste', () => ++window.quorvinPastes);
  });
  await page.keyboard.press('Control+v');
  await waitFor('the paste of Ctrl+V', () => page.evaluate(() => window.quorvinPastes === 1));
  await noBytes('Ctrl+V on the page');
  // The screen takes the keys again once clicked; Open (a yes, while the
  // program runs) starts it on the world with the focus on the screen.
  await page.click('#screen');
  await page.keyboard.press('Space');
  check(sameBytes(await waitForKeyBytes(page, 'the Space on the screen', 1), [32]),
        'the screen clicked did not take Space');
  await pressButton(page, 'Open glider-gun.wld');
  await pressButton(page, 'Yes, open glider-gun.wld');
  await waitFor('the page on the world', async () =>
    (await pageAddress(page)).endsWith('?world=glider-gun.wld'));
  await waitForHelpPage(page);
  check(await page.evaluate(() => document.activeElement.id) === 'screen',
        `after Open the focus is on ${await focusedName(page)}`);
  await leaveHelpPage(page);
});

// In full screen a browser takes Esc to leave it. Chromium's browsers let
// a page keep the key (Keyboard Lock): the screen in full screen asks for
// Esc, and gives it back when full screen ends (here with the program's end,
// Esc at the world-name prompt).
const NoKeyboardLock = 'it has no Keyboard Lock (navigator.keyboard): Esc in full screen stays ' +
    'the browser\'s';
test('in full screen the screen keeps Esc where the browser lets it, and gives it back after', {
  skip: {firefox: NoKeyboardLock, webkit: NoKeyboardLock},
}, async (page, address) => {
  await page.addInitScript(() => {
    window.quorvinKeyboardLocks = [];
    const keyboard = navigator.keyboard;
    const [lock, unlock] = [keyboard.lock.bind(keyboard), keyboard.unlock.bind(keyboard)];
    keyboard.lock = (keys) => {
      window.quorvinKeyboardLocks.push(['lock', ...keys]);
      return lock(keys);
    };
    keyboard.unlock = () => {
      window.quorvinKeyboardLocks.push(['unlock']);
      return unlock();
    };
  });
  await page.setViewportSize({width: 1300, height: 1000});
  await page.goto(address);
  await waitForHelpPage(page);
  const locks = () => page.evaluate(() => JSON.stringify(window.quorvinKeyboardLocks));
  check(await locks() === '[]', `the keyboard was locked before full screen: ${await locks()}`);
  await page.keyboard.press('F11');
  await waitForPlacement(page, 'full screen', inFullScreen);
  await waitFor('Esc kept in full screen', async () => await locks() === '[["lock","Escape"]]');
  await leaveHelpPage(page);
  await page.keyboard.press('Escape');
  check((await waitForEnd(page)).code === 0, 'Esc in full screen did not end the program');
  await waitForPlacement(page, 'full screen left at the end', (now) => now.full === null);
  await waitFor('Esc given back', async () => await locks() === '[["lock","Escape"],["unlock"]]');
});

// What is typed in the Type field, as the device's keyboard gives it,
// reaches the program as the PC's keys would type it: the world-name prompt
// shows what the native program shows for those bytes.
test('the Type field gives the program its text, Backspace on the empty field and Enter',
     async (page, address) => {
  const bytes = [...Buffer.from('Ab1 .+xyz', 'latin1'), 8, 8, 0, 75, 0, 83, 13];
  const native = await runNative({}, ['--library', 'key=20', 'text=Ab1 .+xyz', 'key=08', 'key=08',
                                      'extended=4b', 'extended=53', 'key=0d']);
  check(native.output.startsWith('waiting'), `native: ${native.output}`);
  await page.goto(address);
  await waitForHelpPage(page);
  await followKeyBytes(page);
  await leaveHelpPage(page);
  await takeKeyBytes(page);
  await page.click('#show-keys');
  await clickButton(page, 'Keyboard');
  const fieldFocused = () => page.evaluate(() => document.activeElement.id === 'type-field');
  check(await fieldFocused(), 'the Keyboard key did not focus the Type field');
  await page.keyboard.type('Ab1 .+xyz');
  // Backspace on the empty field, as a key and as the edit a keyboard asks for.
  await page.keyboard.press('Backspace');
  await page.evaluate(() => document.getElementById('type-field').dispatchEvent(
      new InputEvent('beforeinput', {inputType: 'deleteContentBackward', bubbles: true, cancelable: true})));
  // On-screen keys leave the focus in the field.
  await clickButton(page, 'Left');
  await clickButton(page, 'Del');
  check(await fieldFocused(), 'an on-screen key took the focus from the Type field');
  await page.keyboard.press('Enter');
  const given = await waitForKeyBytes(page, 'what was typed', bytes.length);
  check(sameBytes(given, bytes), `the field gave ${JSON.stringify(given)}, not ${JSON.stringify(bytes)}`);
  check(await page.inputValue('#type-field') === '', 'the Type field kept text');
  await waitForNativeScreen(page, 'the native program\'s screen after what was typed', native.screen);
});

// A device's keyboard that composes words (an input method) shows the word
// growing in the field and gives it whole at the end: the program gets the
// word once, not each letter as the word grew.
const NoInputMethod = 'its WebDriver drives no input method, so no word is composed';
test('a word composed in the Type field reaches the program once, whole', {
  skip: {firefox: NoInputMethod, webkit: NoInputMethod},
}, async (page, address) => {
  await page.goto(address);
  await waitForHelpPage(page);
  await followKeyBytes(page);
  await leaveHelpPage(page);
  await takeKeyBytes(page);
  await page.click('#show-keys');
  await clickButton(page, 'Keyboard');
  await page.keyboard.type('a');
  await page.composeText('xyz');
  await page.keyboard.type('b');
  const given = await waitForKeyBytes(page, 'the composed word', 5);
  await page.waitForTimeout(100);
  given.push(...await takeKeyBytes(page));
  check(sameBytes(given, [...Buffer.from('axyzb', 'latin1')]),
        `the field gave ${JSON.stringify(given)}, not the bytes of axyzb`);
  check(await page.inputValue('#type-field') === '', 'the Type field kept the composed word');
});

// The glider gun's cursor in the cell editor (cells of 7 pixels), lit.
async function editorCursorLit(page) {
  return page.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d').getImageData(3, 3, 1, 1).data;
    return data[0] === 0x55 && data[1] === 0xff && data[2] === 0x55;
  });
}

// On a phone: Chromium's and Firefox's with a touch screen, WebKit's a
// window of a phone's size whose taps arrive as the mouse, where the keys
// are shown with the Keys button as a visitor without a touch screen would.
test('with touch alone on a phone, a visitor runs the glider gun, changes its style and delay, ' +
     'edits and saves it, makes a new world through the dialog and ends the program', {phone: true},
     async (page, address) => {
       const start = await readFile(path.join(top, 'worlds/glider-gun.wld'));
       await page.goto(address);
       await waitForHelpPage(page);
       check(await page.isVisible('#full-screen'), 'no Full screen button');
       // The keys, shown from the start on a touch screen.
       const keysShown = async () => {
         const status = await page.textContent('#status');
         if (page.touchScreen) {
           check(status.includes('tap the keys below'), `status: ${status}`);
         } else {
           check(status.includes('type on the keyboard'), `status: ${status}`);
           await page.tap('#show-keys');
         }
         check(await page.isVisible('#touch-keys'), 'no on-screen keys');
       };
       await keysShown();
       const fault = layoutFault(await screenLayout(page));
       check(fault === null, `on the phone ${fault}`);
       const typeOnDeviceKeyboard = async (text) => {
         if (!await page.evaluate(() => document.activeElement.id === 'type-field')) {
           await tapButton(page, 'Keyboard');
         }
         await page.keyboard.type(text);
         await page.keyboard.press('Enter');
       };
       // The help page, the world-name prompt, the glider gun running.
       await tapButton(page, 'Space');
       await typeOnDeviceKeyboard('glider-gun.wld');
       await page.tap('#screen');
       await waitForScreenChanges(page, 'the glider gun running');
       // Crosses, twice the delay, the editor: a cell toggled, the world saved.
       await tapButton(page, 'Space');
       await tapButton(page, '+');
       await tapButton(page, 'E');
       await waitFor('the editor\'s cursor', () => editorCursorLit(page));
       await tapButton(page, 'Space');
       await tapButton(page, 'S');
       await waitFor('the world saved', async () => {
         const saved = await libraryFile(page, 'glider-gun.wld');
         return saved !== null && !saved.equals(start);
       });
       const saved = await libraryFile(page, 'glider-gun.wld');
       // Out of the editor and the run; the exit prompt answered N.
       await tapButton(page, 'Esc');
       await page.waitForTimeout(300);
       await tapButton(page, 'Esc');
       await page.waitForTimeout(300);
       await tapButton(page, 'N');
       await tapButton(page, 'Enter');
       const first = await waitForEnd(page);
       check(first.code === 0, `the first run ended with ${first.code}, console ${first.console}`);
       check(await libraryFile(page, 'glider-gun.wld').then((kept) => kept.equals(saved)),
             'the world changed after the editor saved it');
       const generation = worldGeneration(saved);
       let idle = null;
       for (let tried = Math.max(0, generation - 6); tried <= generation + 2 && idle === null; ++tried) {
         const native = await runNative({'glider-gun.wld': start},
                                        ['--library', 'key=20', 'text=glider-gun.wld', 'key=0d',
                                         `idle=${tried}`, 'key=20', 'key=2b', 'key=65', 'key=20', 'key=73']);
         if (native.files['glider-gun.wld'].equals(saved)) idle = tried;
       }
       check(idle !== null, `no native run saved the same world (generation ${generation})`);
       check(saved.toString('latin1').includes('100\t: Step delay\r\nCross\t: Drawing mode'),
             'the saved world has not the delay and the style chosen');
       // Again, a new world through the dialog, its answers typed on the
       // device's keyboard (each default deleted first), two cells drawn.
       await tapButton(page, 'Start again');
       await waitFor('the page opened again', () =>
         page.evaluate(() => window.quorvinExitCode === undefined).catch(() => false));
       await waitForHelpPage(page);
       await keysShown();
       await tapButton(page, 'Space');
       await tapButton(page, 'Enter');
       for (const answer of ['20', '10', '250', 'c']) {
         await tapButton(page, 'Del');
         await typeOnDeviceKeyboard(answer);
       }
       await typeOnDeviceKeyboard('mine.wld');
       await page.tap('#screen');
       await waitFor('the new world\'s editor', () => editorCursorLit(page));
       for (const name of ['Right', 'Right', 'Space', 'Down', 'Space', 'S']) await tapButton(page, name);
       await waitFor('the new world saved', async () => await libraryFile(page, 'mine.wld') !== null);
       for (const name of ['Esc', 'Esc', 'N', 'Enter']) {
         await tapButton(page, name);
         await page.waitForTimeout(300);
       }
       const second = await waitForEnd(page);
       check(second.code === 0, `the second run ended with ${second.code}, console ${second.console}`);
       check(second.status.includes('Quorvin ended with exit code 0'), `status: ${second.status}`);
       const native = await runNative({}, ['--library', 'key=20', 'key=0d',
                                           'extended=53', 'text=20', 'key=0d',
                                           'extended=53', 'text=10', 'key=0d',
                                           'extended=53', 'text=250', 'key=0d',
                                           'extended=53', 'text=c', 'key=0d',
                                           'text=mine.wld', 'key=0d',
                                           'extended=4d', 'extended=4d', 'key=20', 'extended=50',
                                           'key=20', 'key=73'], ['mine.wld']);
       const mine = await libraryFile(page, 'mine.wld');
       check(native.files['mine.wld'] && mine.equals(native.files['mine.wld']),
             `the new world differs from the native program's: ${JSON.stringify(mine.toString('latin1'))}`);
       check((await listedNames(page)).includes('mine.wld'), 'the new world is not listed');
     });

// A test still running after this long has hung (a browser or driver that
// stopped answering): it fails, and the tests after it get the engine
// started anew, so that one wedged browser costs one test, not the run.
const TestLimit = 240000;
// Closing a test's context, or the engine, takes no longer than this.
const CloseLimit = 30000;

// What withinLimit rejects with when the time is up.
class TimeLimitPassed extends Error {}

// `promise`, or a rejection with TimeLimitPassed once `limitMs` have passed.
function withinLimit(promise, limitMs, what) {
  let timer;
  const expired = new Promise((resolve, reject) => {
    timer = setTimeout(
        () => reject(new TimeLimitPassed(`${what} did not end within ${limitMs / 1000} s`)), limitMs);
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

// Runs every chosen test in `engineName`; returns the counts.
async function runEngine(engineName, chosen) {
  const counts = {passed: 0, failed: 0, skipped: 0};
  const server = await serveSite(site);
  const address = `http://127.0.0.1:${server.address().port}/`;
  let engine = null;
  const start = async () => {
    try {
      engine = await withinLimit(launchEngine(engineName, server), TestLimit, 'starting the engine');
      return true;
    } catch (error) {
      console.log(`FAILED: ${engineName}: the engine did not start\n  ${error.stack}`);
      return false;
    }
  };
  const stop = async () => {
    if (!engine) return;
    await withinLimit(engine.close(), CloseLimit, 'closing the engine')
        .catch((error) => console.log(`  ${error.message}`));
    engine = null;
  };
  try {
    if (!await start()) {
      counts.failed = chosen.length;
      return counts;
    }
    console.log(`${engineName}: ${engine.version}`);
    for (const [index, {name, body, skip, phone}] of chosen.entries()) {
      if (skip[engineName]) {
        ++counts.skipped;
        console.log(`skipped: ${engineName}: ${name}: ${skip[engineName]}`);
        continue;
      }
      if (!engine && !await start()) {
        counts.failed += chosen.length - index;
        return counts;
      }
      const started = Date.now();
      // Each test starts with an empty browser storage.
      let page = null;
      let hung = false;
      try {
        await withinLimit((async () => {
          page = await engine.newPage({phone});
          await body(page, address);
          const errors = await page.context().pageErrors();
          check(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
        })(), TestLimit, 'the test');
        ++counts.passed;
        console.log(`ok: ${engineName}: ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      } catch (error) {
        hung = error instanceof TimeLimitPassed;
        ++counts.failed;
        console.log(`FAILED: ${engineName}: ${name}\n  ${error.message}`);
        if (page && !hung) {
          const panel = await withinLimit(page.textContent('#console'), CloseLimit, 'reading the panel')
              .catch(() => '');
          console.log(`  console panel: ${JSON.stringify(panel)}`);
        }
      } finally {
        const closed = !page || await withinLimit(page.context().close(), CloseLimit, 'closing the context')
            .then(() => true, (error) => {
              console.log(`  closing: ${error.message}`);
              return false;
            });
        if (hung || !closed) {
          console.log(`  ${engineName} is started anew for the tests after this one`);
          await stop();
        }
      }
    }
  } finally {
    await stop();
    server.close();
  }
  return counts;
}

// ---- Loading, failures, visits without a connection, new builds ----

// A server of its own for `folder` (the site unless given) and a page of the
// test's browser context on it, so that the test's faults and cuts touch no
// other page. The caller stops the server.
async function ownSite(page, folder = site) {
  const server = await serveSite(folder);
  const other = await page.context().newPage();
  return {server, address: `http://127.0.0.1:${server.address().port}/`, page: other};
}

// Whether the Retry button shows.
async function retryShown(page, id) {
  return page.evaluate((button) => {
    const element = document.getElementById(button);
    return Boolean(element) && !element.hidden && element.textContent.trim() === 'Retry' &&
        element.getClientRects().length > 0;
  }, id);
}

// What a page that could not start shows: its status, and what the console
// panel holds.
async function failureShown(page, description, sentence) {
  let status = '';
  try {
    await waitFor(description, async () => {
      status = await page.textContent('#status');
      return sentence.test(status) && await retryShown(page, 'retry');
    });
  } catch (error) {
    throw new Error(`${error.message}; the status says ${JSON.stringify(status)}`);
  }
  const shown = status + (await page.textContent('#console').catch(() => ''));
  check(!/Aborted|RuntimeError|ASSERTIONS|emscripten|wasm-instantiate|Loading…/i.test(shown),
        `the page shows the toolchain's words or goes on loading: ${JSON.stringify(shown)}`);
  return status;
}

// The site's files, each served faulty in turn: missing, refused, stalled or
// damaged. `sentence` is what the page must say.
const LoadFaults = [
  {file: 'quorvin.wasm', fault: 404,
   sentence: /^Quorvin could not start: the server did not send the file quorvin\.wasm \(it answered 404 Not Found\); Retry/},
  {file: 'quorvin.js', fault: 404,
   sentence: /^Quorvin could not start: the server did not send the file quorvin\.js \(it answered 404 Not Found\); Retry/},
  {file: 'quorvin.wasm', fault: 403, sentence: /the file quorvin\.wasm \(it answered 403 Forbidden\)/},
  {file: 'quorvin.js', fault: 500, sentence: /the file quorvin\.js \(it answered 500 Internal Server Error\)/},
  {file: 'page.js', fault: 404, sentence: /the file page\.js \(it answered 404 Not Found\)/},
  {file: 'library_storage.js', fault: 403, sentence: /the file library_storage\.js \(it answered 403 Forbidden\)/},
  {file: 'page.css', fault: 404, sentence: /the file page\.css \(it answered 404 Not Found\)/},
  {file: 'loader.js', fault: 404, sentence: /^Quorvin could not start: the file loader\.js did not arrive/},
  {file: 'quorvin.wasm', fault: 'cut', sentence: /the file quorvin\.wasm arrived damaged or from another version/},
  {file: 'quorvin.wasm', fault: 'stall',
   sentence: /^Quorvin could not start: nothing more of it has come in 8 seconds .*; Retry/},
];

for (const {file, fault, sentence} of LoadFaults) {
  test(`${file} ${fault === 'cut' ? 'cut short' : fault === 'stall' ? 'stalling' : `answered ${fault}`}: ` +
       'the page says so plainly with Retry, which starts the program once the fault is gone',
       async (page) => {
         const own = await ownSite(page);
         try {
           own.server.served.faults.set(file, fault === 'cut' ?
               (await readFile(path.join(site, file))).subarray(0, 4000) : fault);
           await own.page.goto(own.address);
           await failureShown(own.page, `the sentence for ${file}`, sentence);
           check(!await own.page.evaluate(() => window.quorvinStarted === true), 'the program started');
           own.server.served.faults.clear();
           await own.page.click('#retry');
           await waitForHelpPage(own.page);
           check(!await retryShown(own.page, 'retry'), 'Retry still shows after the start');
         } finally {
           await stopServer(own.server);
         }
       });
}

// A browser without WebAssembly, until the test's session storage says
// otherwise (set before the page's scripts run).
function removeWebAssembly() {
  if (sessionStorage.getItem('quorvin-test-webassembly') !== 'back') delete globalThis.WebAssembly;
}

test('a browser without WebAssembly: the page says it needs it, with Retry', async (page, address) => {
  await page.addInitScript(removeWebAssembly);
  await page.goto(address);
  await failureShown(page, 'the sentence for no WebAssembly',
                     /^Quorvin cannot run in this browser: it needs WebAssembly, which is missing or switched off here; .*Retry\.$/);
  await page.evaluate(() => sessionStorage.setItem('quorvin-test-webassembly', 'back'));
  await page.click('#retry');
  await waitForHelpPage(page);
});

// WebAssembly without SIMD, as the page sees it.
function refuseSimd() {
  WebAssembly.validate = () => false;
}

test('without WebAssembly SIMD the portable program is fetched alone, and runs as the native one',
     async (page) => {
       const own = await ownSite(page);
       try {
         await own.page.addInitScript(refuseSimd);
         const native = await runNative({}, []);
         await own.page.goto(`${own.address}?world=glider-gun.wld`);
         await waitForHelpPage(own.page);
         const difference = firstDifference(await screenRows(own.page, 0, 480), native.screen);
         check(difference === null, `the help page differs from the native one at ${difference}`);
         const start = await libraryFile(own.page, 'glider-gun.wld');
         await runAndSave(own.page);
         const end = await waitForEnd(own.page);
         check(end.code === 0, `exit code ${end.code}`);
         const saved = await libraryFile(own.page, 'glider-gun.wld');
         check(saved && worldGeneration(saved) > 0, 'no generation ran');
         check(await nativeIdleForSave(start, saved) !== null,
               `no native run saved the same bytes (generation ${worldGeneration(saved)})`);
         // In WebKit a page with scripts of the test's registers no service
         // worker (engines.mjs); elsewhere the worker's fetches count too.
         if (own.page.engine !== 'webkit') {
           await waitFor('the site kept for visits without a connection', async () =>
             (await own.page.textContent('#site-note')).includes('kept in this browser'));
         }
         const fetched = new Set(own.server.served.requests.map((request) => request.name));
         check(fetched.has('quorvin-portable.js') && fetched.has('quorvin-portable.wasm'),
               `the portable program was not fetched: ${[...fetched]}`);
         check(!fetched.has('quorvin.js') && !fetched.has('quorvin.wasm'),
               `the program for SIMD was fetched too: ${[...fetched]}`);
       } finally {
         await stopServer(own.server);
       }
     });

test('storage that cannot be used: the page says so with Retry, which loads the library once it can',
     async (page, address) => {
       await page.addInitScript(installStorageFaults, StorageFault);
       const mine = await readFile(path.join(top, 'worlds/oscillators.wld'));
       await page.goto(address);
       await waitForHelpPage(page);
       await chooseFile(page, 'mine.wld', mine);
       await waitFor('the file added', async () =>
         (await page.textContent('#library-message')).includes('Added \'mine.wld\''));
       await setStorageFault(page, 'open-throws');
       await page.reload();
       await waitForHelpPage(page);
       await waitFor('the sentence and Retry', async () =>
         /^This browser's storage cannot be used .*; allow this site to store data, then Retry\.$/
             .test(await page.textContent('#library-message')) && await retryShown(page, 'storage-retry'));
       check(await libraryFile(page, 'mine.wld') === null, 'the stored library was loaded');
       await setStorageFault(page, null);
       await page.click('#storage-retry');
       await waitForHelpPage(page);
       await waitFor('the library loaded', async () => (await listedNames(page)).includes('mine.wld'));
       check(!await retryShown(page, 'storage-retry'), 'Retry still shows');
       check(await page.textContent('#library-message') === '', 'the storage\'s sentence stays');
     });

// Counts the page's requests to keep the site's storage.
function countPersistRequests() {
  window.quorvinPersistAsked = 0;
  if (!navigator.storage) return;
  navigator.storage.persist = () => {
    ++window.quorvinPersistAsked;
    return Promise.resolve(false);
  };
  navigator.storage.persisted = () => Promise.resolve(false);
}

test('the first file stored asks the browser once to keep the storage, and the page says what it kept',
     async (page, address) => {
       await page.addInitScript(countPersistRequests);
       await page.goto(`${address}?world=glider-gun.wld`);
       await waitForHelpPage(page);
       await page.waitForTimeout(300);
       check(await page.evaluate(() => window.quorvinPersistAsked) === 0,
             'the page asked before it stored anything of the visitor\'s');
       const world = await readFile(path.join(top, 'worlds/oscillators.wld'));
       await chooseFile(page, 'mine.wld', world);
       await waitFor('the file added', async () =>
         (await page.textContent('#library-message')).includes('Added \'mine.wld\''));
       await waitFor('what the browser keeps said', async () =>
         (await page.textContent('#library-kept')).includes('download the worlds you want to keep'));
       await runAndSave(page);
       check((await waitForEnd(page)).code === 0, 'the save did not end with 0');
       // A browser without the storage manager (WebKitGTK) cannot be asked.
       const canAsk = await page.evaluate(() => Boolean(navigator.storage && navigator.storage.persist));
       check(await page.evaluate(() => window.quorvinPersistAsked) === (canAsk ? 1 : 0),
             `asked ${await page.evaluate(() => window.quorvinPersistAsked)} times`);
       const text = await page.textContent('#library');
       check(text.includes('The library lives in this browser') && text.includes('download it with its link'),
             'the page does not say where the library lives and how to keep a copy');
     });

// Waits until the page's service worker keeps the site (the page says so).
async function waitForSiteKept(page) {
  await waitFor('the site kept for visits without a connection', async () =>
    (await page.textContent('#site-note')).includes('Quorvin is kept in this browser'));
}

test('a second visit without a connection starts the program with the library as it was',
     async (page) => {
       const own = await ownSite(page);
       let stopped = false;
       try {
         const world = await readFile(path.join(top, 'worlds/oscillators.wld'));
         await own.page.goto(own.address);
         await waitForHelpPage(own.page);
         await chooseFile(own.page, 'mine.wld', world);
         await waitFor('the file added', async () =>
           (await own.page.textContent('#library-message')).includes('Added \'mine.wld\''));
         await waitForSiteKept(own.page);
         const names = await listedNames(own.page);
         await stopServer(own.server);
         stopped = true;
         await own.page.goto(`${own.address}?world=mine.wld`);
         await waitForHelpPage(own.page);
         check(JSON.stringify(await listedNames(own.page)) === JSON.stringify(names),
               `offline the library lists ${await listedNames(own.page)}`);
         check(!await retryShown(own.page, 'retry'), 'offline the page shows a failure');
         const kept = await libraryFile(own.page, 'mine.wld');
         check(kept && kept.equals(world), 'the added world is not in the library offline');
         await leaveHelpPage(own.page);
         await own.page.keyboard.press('Control+c');
         check((await waitForEnd(own.page)).code === 255, 'the world did not run offline');
       } finally {
         if (!stopped) await stopServer(own.server);
       }
     });

test('the manifest and its icons are served and valid; no visit asks for a file the site lacks',
     async (page) => {
       const own = await ownSite(page);
       try {
         await own.page.goto(own.address);
         await waitForHelpPage(own.page);
         await waitForSiteKept(own.page);
         const found = await own.page.evaluate(async () => {
           const link = document.querySelector('link[rel="manifest"]');
           const manifest = await (await fetch(link.href)).json();
           const icons = [];
           for (const icon of manifest.icons.filter((each) => each.type === 'image/png')) {
             const response = await fetch(new URL(icon.src, link.href));
             const picture = await createImageBitmap(await response.blob());
             const canvas = document.createElement('canvas');
             canvas.width = picture.width;
             canvas.height = picture.height;
             const context = canvas.getContext('2d');
             context.drawImage(picture, 0, 0);
             const data = context.getImageData(0, 0, picture.width, picture.height).data;
             const colours = new Set();
             for (let i = 0; i < data.length; i += 4) colours.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
             icons.push({...icon, type: response.headers.get('Content-Type'),
                         width: picture.width, height: picture.height, colours: colours.size});
           }
           const favicons = [...document.querySelectorAll('link[rel~="icon"]')].map((l) => l.href);
           return {manifest, icons, favicons,
                   theme: document.querySelector('meta[name="theme-color"]').content};
         });
         const {manifest, icons} = found;
         check(manifest.name === 'Quorvin' && manifest.display === 'standalone' &&
               /^#[0-9a-f]{6}$/i.test(manifest.theme_color) && manifest.start_url,
               `manifest ${JSON.stringify(manifest)}`);
         check(found.theme === manifest.theme_color, `theme colour ${found.theme}`);
         for (const size of [192, 512]) {
           const icon = icons.find((each) => each.sizes === `${size}x${size}`);
           check(icon && icon.type === 'image/png' && icon.width === size && icon.height === size &&
                 icon.colours >= 3, `the ${size} px icon: ${JSON.stringify(icon)}`);
         }
         check(found.favicons.length > 0, 'no icon for the page');
         await own.page.reload();
         await waitForHelpPage(own.page);
         const missing = own.server.served.requests.filter((request) => request.status >= 400);
         check(missing.length === 0, `asked for and not served: ${JSON.stringify(missing)}`);
         check(own.server.served.requests.some((request) => request.name === 'icon.svg'),
               'the page\'s icon was never fetched');
       } finally {
         await stopServer(own.server);
       }
     });

// `promise`, or a rejection naming `description` after WaitLimit.
function bounded(description, promise) {
  let timer;
  return Promise.race([promise, new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer within ${WaitLimit} ms: ${description}`)),
                       WaitLimit);
  })]).finally(() => clearTimeout(timer));
}

// The build's name of a site, as its service worker holds it.
async function siteBuild(folder) {
  const worker = await readFile(path.join(folder, 'service_worker.js'), 'utf8');
  return /build: '([0-9a-f]+)'/.exec(worker)[1];
}

test('a new build of the site replaces the old one whole once its pages are closed, its cache deleted',
     async (page) => {
       const folder = await mkdtemp(path.join(os.tmpdir(), 'quorvin-web-build-'));
       let own = null;
       try {
         await cp(site, folder, {recursive: true});
         own = await ownSite(page, folder);
         await own.page.goto(own.address);
         await waitForHelpPage(own.page);
         await waitForSiteKept(own.page);
         const first = await siteBuild(folder);
         const kept = () => bounded('the caches', own.page.evaluate(() => caches.keys()));
         check(JSON.stringify(await kept()) === JSON.stringify([`quorvin-${first}`]),
               `caches ${await kept()}`);
         // Another build: a page file changed, the site made again.
         const marker = '/* another build */\n';
         await writeFile(path.join(folder, 'page.css'),
                         (await readFile(path.join(folder, 'page.css'), 'utf8')) + marker);
         execFileSync('cmake', [`-DSITE=${folder}`, `-DPAGE=${path.join(top, 'src/hosts/page/site')}`,
                                `-DSIMD=${existsSync(path.join(folder, 'quorvin-portable.js')) ? 'ON' : 'OFF'}`,
                                '-P', path.join(top, 'src/hosts/page/make_site.cmake')], {stdio: 'pipe'});
         const second = await siteBuild(folder);
         check(second !== first, 'the build\'s name did not change with a file');
         // The next visit runs the old build whole and finds the new one.
         await own.page.reload();
         await waitForHelpPage(own.page);
         await waitFor('the new build waiting', async () =>
           (await own.page.textContent('#site-note')).includes('A new version of Quorvin has been fetched'));
         const css = () => bounded('page.css',
                                   own.page.evaluate(async () => (await fetch('page.css')).text()));
         check(!(await css()).includes(marker), 'the old build\'s page got a file of the new one');
         // Once no page of the old build is open, the next visit runs the
         // new build, and only its cache is left.
         // The page is closed, not sent elsewhere: a browser may keep a page
         // it left in its history (Firefox does), still of the old build.
         const deadline = Date.now() + WaitLimit;
         for (;;) {
           await own.page.close();
           await page.waitForTimeout(500);
           own.page = await page.context().newPage();
           await bounded('the visit', own.page.goto(own.address));
           await waitForHelpPage(own.page);
           const names = await kept();
           const marked = (await css()).includes(marker);
           if (JSON.stringify(names) === JSON.stringify([`quorvin-${second}`])) {
             check(marked, 'the new build\'s page has the old page.css');
             break;
           }
           check(!marked, 'a page of the old build got a file of the new one');
           check(Date.now() < deadline, `the new build never took over: caches ${names}`);
         }
       } finally {
         if (own) await stopServer(own.server);
         await rm(folder, {recursive: true, force: true});
       }
     });

async function main() {
  check(existsSync(path.join(site, 'index.html')), `no site in ${site} (run scripts/web.sh build)`);
  check(existsSync(reference), `no ${reference} (the native test build makes it)`);
  check(existsSync(nativeConverter), `no ${nativeConverter} (the native build makes it)`);
  const engines = chosenEngines(process.env.ENGINES);
  const only = process.env.TESTS ?? '';
  const chosen = tests.filter(({name}) => name.includes(only));
  check(chosen.length > 0, `no test's name holds ${JSON.stringify(only)}`);
  const results = [];
  for (const engineName of engines) {
    const started = Date.now();
    const counts = await runEngine(engineName, chosen);
    results.push({engineName, counts, seconds: (Date.now() - started) / 1000});
  }
  const total = {passed: 0, failed: 0, skipped: 0};
  for (const {engineName, counts, seconds} of results) {
    console.log(`${engineName}: ${counts.passed} passed, ${counts.failed} failed, ` +
                `${counts.skipped} skipped (${seconds.toFixed(0)} s)`);
    for (const key of Object.keys(total)) total[key] += counts[key];
  }
  console.log(`browser: ${total.passed} passed, ${total.failed} failed, ${total.skipped} skipped`);
  process.exit(total.failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
