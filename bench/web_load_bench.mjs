// How fast the page loads, in headless Chromium (Debian's, driven by
// playwright-core from tests/web/node_modules), as rows of bench/run.sh's table:
//   node web_load_bench.mjs SITE_DIR [RUNS]
//  - the bytes a first visit transfers: the page, the program and what the
//    service worker fetches to keep the site, as the server sends them (the
//    site's .br and .gz files where the browser takes them), headers
//    included, counted at the server;
//  - the time from the start of the navigation to the first drawn frame (the
//    help page's yellow title row on the canvas) of a first visit on the
//    loopback, of one with the network throttled to 1.6 Mbit/s each way and
//    a 150 ms round trip (the DevTools protocol's
//    Network.emulateNetworkConditions), and of a second visit with the
//    server stopped and the network off, from the service worker's cache.
// Medians of RUNS (default 5), each run in a new browser context on a server
// of its own (tests/web/page_support.mjs, which sends the compressed files as
// a static host does). Every wait is bounded and the script ends by itself.
import {createRequire} from 'node:module';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {serveSite, stopServer, waitFor, waitForHelpPage, WaitLimit} from '../tests/web/page_support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// playwright-core as tests/web's lock file pins it.
const {chromium} = createRequire(path.join(here, '../tests/web/package.json'))('playwright-core');

const LimitKilobytes = 250;
const LimitThrottledSeconds = 2.0;
const LimitOfflineMilliseconds = 200;
// 1.6 Mbit/s in bytes a second, and the round trip's time in milliseconds.
const Throughput = 1.6e6 / 8;
const RoundTrip = 150;

// Notes, in the page, the time since the navigation began at which the
// canvas first shows the help page's title (a yellow pixel in its top row).
function watchFirstFrame() {
  const look = () => {
    const canvas = document.getElementById('screen');
    if (canvas) {
      const row = canvas.getContext('2d', {willReadFrequently: true}).getImageData(0, 0, 640, 8).data;
      for (let i = 0; i < row.length; i += 4) {
        if (row[i] === 0xff && row[i + 1] === 0xff && row[i + 2] === 0x55) {
          window.quorvinFirstFrame = performance.now();
          return;
        }
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function firstFrame(page) {
  await waitFor('the first frame', () => page.evaluate(() => window.quorvinFirstFrame !== undefined));
  return page.evaluate(() => window.quorvinFirstFrame);
}

async function siteKept(page) {
  await waitFor('the site kept by the service worker', async () =>
    (await page.textContent('#site-note')).includes('kept in this browser'));
}

async function network(page, conditions) {
  const session = await page.context().newCDPSession(page);
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions', {
    offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1, ...conditions});
  return session;
}

// One run: a first visit on the loopback; a first visit throttled, with its
// bytes; then that context's second visit offline.
async function run(browser, site) {
  const result = {};
  for (const throttled of [false, true]) {
    const server = await serveSite(site);
    const address = `http://127.0.0.1:${server.address().port}/`;
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      page.setDefaultTimeout(WaitLimit);
      await page.addInitScript(watchFirstFrame);
      const session = await network(page, throttled ?
          {latency: RoundTrip, downloadThroughput: Throughput, uploadThroughput: Throughput} : {});
      await page.goto(address);
      const frame = await firstFrame(page);
      if (!throttled) {
        result.loopback = frame;
        continue;
      }
      result.throttled = frame;
      await waitForHelpPage(page);
      await siteKept(page);
      await page.waitForTimeout(500);
      result.bytes = server.served.requests.reduce((sum, request) => sum + request.bytes, 0);
      result.files = server.served.requests.map((request) => request.name);
      await stopServer(server);
      server.stopped = true;
      await session.send('Network.emulateNetworkConditions',
                         {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
      await page.reload();
      result.offline = await firstFrame(page);
    } finally {
      await context.close();
      if (!server.stopped) await stopServer(server);
    }
  }
  return result;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function row(label, limit, measured, digits) {
  return `| page load, browser (headless Chromium): ${label} | ${limit.toFixed(digits)} | ` +
      `${measured.toFixed(digits)} | ${(limit / measured).toFixed(2)}x |`;
}

async function main() {
  const [siteArgument, runsArgument] = process.argv.slice(2);
  if (!siteArgument) throw new Error('usage: web_load_bench.mjs SITE_DIR [RUNS]');
  const site = path.resolve(siteArgument);
  const runs = Number(runsArgument ?? 5);
  const browser = await chromium.launch({executablePath: '/usr/bin/chromium', headless: true,
                                         timeout: WaitLimit});
  const results = [];
  try {
    for (let i = 0; i < runs; ++i) {
      const result = await run(browser, site);
      console.error(`run ${i + 1}: ${(result.bytes / 1000).toFixed(1)} KB, first frame ` +
                    `${result.loopback.toFixed(0)} ms on the loopback, ${result.throttled.toFixed(0)} ms ` +
                    `throttled, ${result.offline.toFixed(0)} ms offline; fetched ${result.files.join(' ')}`);
      results.push(result);
    }
  } finally {
    await browser.close();
  }
  const of = (key) => median(results.map((result) => result[key]));
  const span = `median of ${runs} runs`;
  console.log(row(`first visit, bytes transferred, compressed, headers included, ${span} ` +
                  '(limit KB; measured KB)', LimitKilobytes, of('bytes') / 1000, 1));
  console.log(row(`first visit, first frame on the loopback, ${span} (limit s; measured s)`,
                  LimitThrottledSeconds, of('loopback') / 1000, 3));
  console.log(row(`first visit, first frame at 1.6 Mbit/s and a 150 ms round trip, ${span} ` +
                  '(limit s; measured s)', LimitThrottledSeconds, of('throttled') / 1000, 3));
  console.log(row(`second visit offline, first frame from the service worker's cache, ${span} ` +
                  '(limit ms; measured ms)', LimitOfflineMilliseconds, of('offline'), 0));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
