// The page in headless Chromium (Debian's, driven by playwright-core from
// tests/web/node_modules), for bench/web_bench.sh:
//   node web_bench.mjs run SITE_DIR WORLD_FILE SECONDS
//       runs the world on the page in its own style and delay from the key
//       that ends the help page to Esc, saves it at the exit prompt and prints
//       "<cycles> <seconds>": the generations the saved file gained and the
//       time between the two keys
//   node web_bench.mjs idle SITE_DIR SECONDS [ROUNDS]
//       prints rows of bench/run.sh's table: the processor time of the page's
//       renderer and of all Chromium's processes (from /proc), and the time
//       the page's main thread spent in tasks (the DevTools protocol's
//       TaskDuration: the program, the page's script and its drawing, without
//       the compositing on other threads), medians of ROUNDS spans of SECONDS
//       (default 3) while the page waits on the help page and in the cell
//       editor, and on a blank page for scale
// The site is served from a local server on a free port; every wait is
// bounded and the script ends by itself.
import {createRequire} from 'node:module';
import {readFileSync, readdirSync} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {EditorWorld, openWithWorld, serveSite, waitFor, waitForHelpPage, WaitLimit}
    from '../tests/web/page_support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// playwright-core as tests/web's lock file pins it.
const {chromium} = createRequire(path.join(here, '../tests/web/package.json'))('playwright-core');

const LimitPercent = 2.0;
const TicksPerSecond = 100;  // USER_HZ, the unit of /proc/PID/stat's times on Linux



const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));



const generationOf = (bytes) => Number(bytes.toString('latin1').split('\r\n')[2].split('\t')[0]);

async function runWorld(page, address, worldFile, seconds) {
  const name = path.basename(worldFile);
  const start = readFileSync(worldFile);
  await openWithWorld(page, address, name, start);
  await page.keyboard.press('Space');
  const t0 = performance.now();
  await sleep(seconds * 1000);
  await page.keyboard.press('Escape');
  const t1 = performance.now();
  await sleep(500);
  await page.keyboard.press('Enter');  // the exit prompt's Y: the world is saved
  await page.waitForFunction(() => window.quorvinExitCode !== undefined, null, {timeout: WaitLimit});
  const code = await page.evaluate(() => window.quorvinExitCode);
  if (code !== 0) throw new Error(`the program ended with exit code ${code}`);
  const saved = Buffer.from(await page.evaluate((file) => Array.from(FS.readFile(file)), '/library/' + name));
  console.log(`${generationOf(saved) - generationOf(start)} ${((t1 - t0) / 1000).toFixed(4)}`);
}

// Chromium's processes: all below this script's (the browser is its child),
// each with its role.
function chromiumProcesses() {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // ended meanwhile
    }
  }
  const tree = [process.pid];
  for (let i = 0; i < tree.length; ++i)
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  return tree.slice(1).map((pid) => {
    let command = '';
    try {
      command = readFileSync(`/proc/${pid}/cmdline`, 'latin1');
    } catch {
      // ended meanwhile
    }
    return {pid, renderer: command.includes('--type=renderer')};
  });
}

// User and system clock ticks of a process, all its threads; 0 once it ended.
function ticks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

function row(label, seconds, percent) {
  const ratio = percent > 0 ? `${(LimitPercent / percent).toFixed(1)}x` : '-';
  return `| idle CPU, browser (headless Chromium): ${label}, ${seconds} s (limit % of one core; ` +
      `measured %) | ${LimitPercent.toFixed(1)} | ${percent.toFixed(2)} | ${ratio} |`;
}

async function mainThreadSeconds(session) {
  const {metrics} = await session.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'TaskDuration').value;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The share of one core of the renderers, of all Chromium's processes and
// of the page's main thread in `rounds` spans of `seconds` one after the
// other, as three rows of medians.
async function measureIdle(page, label, seconds, rounds) {
  await sleep(1000);  // the page is drawn and shown
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const shares = {renderers: [], all: [], tasks: []};
  for (let round = 0; round < rounds; ++round) {
    const processes = chromiumProcesses();
    const before = new Map(processes.map(({pid}) => [pid, ticks(pid)]));
    const tasksBefore = await mainThreadSeconds(session);
    const t0 = performance.now();
    await sleep(seconds * 1000);
    const elapsed = (performance.now() - t0) / 1000;
    const tasks = await mainThreadSeconds(session) - tasksBefore;
    let renderers = 0;
    let all = 0;
    for (const {pid, renderer} of processes) {
      const used = ticks(pid) - before.get(pid);
      all += used;
      if (renderer) renderers += used;
    }
    shares.renderers.push(renderers * 100 / TicksPerSecond / elapsed);
    shares.all.push(all * 100 / TicksPerSecond / elapsed);
    shares.tasks.push(tasks * 100 / elapsed);
  }
  await session.detach();
  const span = `median of ${rounds} spans of ${seconds}`;
  console.log(row(`${label}, renderer processes`, span, median(shares.renderers)));
  console.log(row(`${label}, all Chromium's processes`, span, median(shares.all)));
  console.log(row(`${label}, the page's main thread (TaskDuration)`, span, median(shares.tasks)));
  console.error(`${label}: renderers ${shares.renderers.map((v) => v.toFixed(2))}, all ` +
                `${shares.all.map((v) => v.toFixed(2))}, main thread ${shares.tasks.map((v) => v.toFixed(2))}`);
}

async function idle(page, address, seconds, rounds) {
  await page.goto('about:blank');
  await measureIdle(page, 'blank page (for scale)', seconds, rounds);
  await page.goto(address);
  await waitForHelpPage(page);
  await measureIdle(page, 'help page', seconds, rounds);
  await openWithWorld(page, address, 'edit.wld', EditorWorld);
  await page.keyboard.press('Space');
  await sleep(500);
  await page.keyboard.press('e');
  await measureIdle(page, 'cell editor, cursor blinking', seconds, rounds);
}

async function main() {
  const [command, siteArgument, ...rest] = process.argv.slice(2);
  if (!['run', 'idle'].includes(command) || !siteArgument)
    throw new Error('usage: web_bench.mjs run SITE WORLD SECONDS | idle SITE SECONDS [ROUNDS]');
  const site = path.resolve(siteArgument);
  const server = await serveSite(site);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({executablePath: '/usr/bin/chromium', headless: true,
                                         timeout: WaitLimit});
  try {
    const page = await (await browser.newContext()).newPage();
    page.setDefaultTimeout(WaitLimit);
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    if (command === 'run') await runWorld(page, address, rest[0], Number(rest[1]));
    else await idle(page, address, Number(rest[0]), Number(rest[1] ?? 3));
    if (errors.length > 0) throw new Error(`errors on the page: ${errors.join('; ')}`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
