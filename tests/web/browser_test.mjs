// Quorvin's page in a real browser: Debian's Chromium, headless, driven by
// playwright-core. The site (build/web/site, or the folder given as the first
// argument) is served from a local server on a free port for the run.
//   node browser_test.mjs [SITE_DIR]
// Every wait is bounded; the run ends by itself with exit code 0 when all
// checks passed.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {existsSync} from 'node:fs';
import {execFileSync} from 'node:child_process';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] ?? path.join(here, '../../build/web/site'));
// The longest any one thing may take to appear on the page.
const WaitLimit = 20000;
const Yellow = [0xff, 0xff, 0x55];

const ContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
};

function startServer() {
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const relative = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.join(site, relative);
    if (!file.startsWith(site + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': ContentTypes[path.extname(file)] ?? 'application/octet-stream',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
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

async function waitFor(description, check) {
  const deadline = Date.now() + WaitLimit;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`not seen within ${WaitLimit} ms: ${description}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function waitForHelpPage(page) {
  await waitFor('the help page\'s yellow title row', async () => {
    const colours = await titleRowColours(page);
    return colours.has(Yellow.join(','));
  });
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
       const help = await screenRows(page, 0, 480);
       await page.keyboard.press('Space');
       await waitFor('the world-name prompt in place of the help page', async () => {
         const now = await screenRows(page, 0, 480);
         return now.some((value, i) => value !== help[i]);
       });
       await page.keyboard.press('Escape');
       const end = await waitForEnd(page);
       check(end.code === 0, `exit code ${end.code}`);
       check(end.status.includes('Quorvin ended with exit code 0'), `status: ${end.status}`);
       check(end.startAgainShown, 'no Start again button');
     });

test('Ctrl+C ends the program with 255 and "^C" in the console', async (page, address) => {
  await page.goto(address);
  await waitForHelpPage(page);
  await page.keyboard.press('Control+c');
  const end = await waitForEnd(page);
  check(end.code === 255, `exit code ${end.code}`);
  check(end.status.includes('Quorvin ended with exit code 255'), `status: ${end.status}`);
  check(end.console.includes('^C'), `console: ${JSON.stringify(end.console)}`);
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
       await page.setInputFiles('#add-files',
                                {name: 'mine.wld', mimeType: 'application/octet-stream', buffer: world});
       await waitFor('the added file listed', async () =>
         (await page.$$eval('#files a', (links) => links.map((a) => a.download))).includes('mine.wld'));
       await page.setInputFiles('#add-files',
                                {name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hi')});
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

async function main() {
  check(existsSync(path.join(site, 'index.html')), `no site in ${site} (run scripts/web.sh build)`);
  const server = await startServer();
  const address = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({executablePath: findChromium(), headless: true,
                                         timeout: WaitLimit});
  let failed = 0;
  try {
    for (const {name, body} of tests) {
      // Each test starts with an empty browser storage.
      const context = await browser.newContext();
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
