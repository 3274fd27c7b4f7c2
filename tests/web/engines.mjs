// The browser engines the page is tested in, each from Debian's packages and
// driven from Node.js by a package that tests/web's lock file pins (none of
// them ever downloads a browser or a driver):
//   chromium  Debian's Chromium, headless, through playwright-core
//   firefox   Debian's Firefox ESR, headless, through puppeteer-core over
//             WebDriver BiDi
//   webkit    WebKitGTK's MiniBrowser under an Xvfb of its own, through
//             WebKitWebDriver and selenium-webdriver
// Each test gets a page of the same shape in every engine: the part of
// Playwright's Page the tests use (goto, reload, evaluate, waitForFunction,
// keyboard, mouse, textContent, inputValue, $$eval, click, tap, buttons by
// their accessible names, setInputFiles, setViewportSize, screenshot,
// addInitScript, downloads, a second page in the same context), with a new,
// empty browser storage, and the errors the page throws collected. Beyond
// Playwright's Page: a second profile (context().freshProfile()), a page on
// a display of a given pixel ratio (context().openOnDisplay()), and where an
// engine can, a pixel ratio changed while the page is open
// (setDevicePixelRatio: Chromium, Firefox) and a word composed by an input
// method (composeText: Chromium).
import {spawn, spawnSync} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, readdirSync, renameSync, rmSync, statSync, writeFileSync}
    from 'node:fs';
import {mkdir, writeFile} from 'node:fs/promises';
import {createConnection, createServer} from 'node:net';
import os from 'node:os';
import path from 'node:path';

import {setPagePrelude, waitFor, WaitLimit} from './page_support.mjs';

export const EngineNames = ['chromium', 'firefox', 'webkit'];

// The engines named in `list` (comma-separated, as the ENGINES variable
// holds them), in the order given; all of them when it is empty.
export function chosenEngines(list) {
  if (!list || !list.trim()) return EngineNames;
  const chosen = list.split(',').map((name) => name.trim()).filter(Boolean);
  for (const name of chosen) {
    if (!EngineNames.includes(name)) {
      throw new Error(`no engine "${name}": choose from ${EngineNames.join(', ')}`);
    }
  }
  return chosen;
}

// Starts the engine `name`. `server` is the site's server (page_support's
// serveSite); an engine that cannot run scripts before the page's own has
// the server put them into the page. Resolves to {name, version,
// newPage(options), close()}: each newPage() is the first page of a new
// context; with {phone: true} a phone's (see Phone).
export async function launchEngine(name, server) {
  switch (name) {
    case 'chromium': return ChromiumEngine.launch();
    case 'firefox': return FirefoxEngine.launch();
    case 'webkit': return WebKitEngine.launch(server);
    default: throw new Error(`no engine "${name}"`);
  }
}

// The size of a page when a test opens it, in every engine: Playwright's.
const DefaultViewport = {width: 1280, height: 720};

// A phone held upright: its page's size in CSS pixels, its pixel ratio, and
// a touch screen. Chromium emulates all of it; Firefox gives the size and
// the ratio, and a Firefox of its own has a touch screen's preferences
// (FirefoxEngine.TouchPreferences) for the touches; WebKit gives the size
// alone (its WebDriver's touches arrive as the mouse, and the page sees a
// mouse).
export const Phone = {width: 390, height: 844, deviceScaleFactor: 3};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The first of `names` on PATH, else null.
function findProgram(...names) {
  for (const name of names) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).stdout.trim();
    if (found) return found;
  }
  return null;
}

function required(program, packages) {
  if (!program) {
    throw new Error(`${packages} is not installed (scripts/install-deps.sh web installs it)`);
  }
  return program;
}

// An expression that runs `source` (an expression, maybe a promise) in the
// page and gives its value as JSON text: every engine hands a string back
// quickly and alike, where a large array handed over value by value takes
// seconds over WebDriver BiDi.
function asJson(source) {
  return `(async () => JSON.stringify(await (${source})))()`;
}

function fromJson(text) {
  return text === undefined || text === null ? undefined : JSON.parse(text);
}

const sameJson = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// `fn` called with `arg` in the page, as source text.
function callSource(fn, arg) {
  return `(${fn})(${arg === undefined ? '' : JSON.stringify(arg)})`;
}

// `arg` as a further argument of a call's source text, if given.
function moreArgument(arg) {
  return arg === undefined ? '' : `, ${JSON.stringify(arg)}`;
}

// Playwright's names of the keys (as in "Control+c", "Shift++") split into
// the modifiers and the key.
function chord(keys) {
  const parts = keys.endsWith('++') ? [...keys.slice(0, -2).split('+'), '+'] :
      keys === '+' ? ['+'] : keys.split('+');
  return {modifiers: parts.slice(0, -1), key: parts[parts.length - 1]};
}

// Playwright's key names as WebDriver's key values, which Firefox (over
// BiDi) and WebKitWebDriver take. A single character is itself. WebDriver
// has no key for Print Screen, Scroll Lock or the context menu.
const WebDriverKeys = {
  Cancel: '\uE001', Help: '\uE002', Backspace: '\uE003', Tab: '\uE004', Clear: '\uE005',
  Enter: '\uE006', Shift: '\uE008', ShiftLeft: '\uE008', Control: '\uE009',
  ControlLeft: '\uE009', Alt: '\uE00A', AltLeft: '\uE00A', Pause: '\uE00B', Escape: '\uE00C',
  Space: ' ', PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010', Home: '\uE011',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
  Insert: '\uE016', Delete: '\uE017', NumpadEnter: '\uE007', NumpadMultiply: '\uE024',
  NumpadAdd: '\uE025', NumpadSubtract: '\uE027', NumpadDecimal: '\uE028',
  NumpadDivide: '\uE029', Meta: '\uE03D', MetaLeft: '\uE03D', ShiftRight: '\uE050',
  ControlRight: '\uE051', AltRight: '\uE052', MetaRight: '\uE053',
};
for (let i = 0; i <= 9; ++i) {
  WebDriverKeys[`Numpad${i}`] = String.fromCharCode(0xE01A + i);
  WebDriverKeys[`Digit${i}`] = String(i);
}
for (let i = 1; i <= 12; ++i) WebDriverKeys[`F${i}`] = String.fromCharCode(0xE030 + i);
for (let c = 0; c < 26; ++c) {
  WebDriverKeys[`Key${String.fromCharCode(65 + c)}`] = String.fromCharCode(97 + c);
}

function webDriverKey(engine, key) {
  if ([...key].length === 1) return key;
  const value = WebDriverKeys[key];
  if (value === undefined) throw new Error(`${engine}'s WebDriver keyboard has no key "${key}"`);
  return value;
}

// What a click or a tap aims at: the first element matching `selector`
// whose text holds `hasText` (any, when null), or, as Playwright's
// getByRole('button', {name, exact}), the one button shown whose
// accessible name is `name` (or holds it, case aside, when not `exact`).
function selectorTarget(selector, hasText) {
  return {selector, hasText: hasText ?? null};
}

function buttonTarget(name, exact) {
  return {role: 'button', name, exact: Boolean(exact)};
}

function describeTarget(target) {
  return target.role ? `a button named ${JSON.stringify(target.name)}` :
      `an element ${target.selector}${target.hasText === null ? '' : ` holding ${target.hasText}`}`;
}

// In the page: the elements `target` names. A button's accessible name is
// taken as browsers take it for a button: aria-labelledby's text, else
// aria-label, else its text (an input's value), blanks run together.
const FindTargets = String((target) => {
  if (!target.role) {
    return Array.from(document.querySelectorAll(target.selector))
        .filter((e) => target.hasText === null || e.textContent.includes(target.hasText));
  }
  const text = (value) => value.replace(/\s+/g, ' ').trim();
  const nameOf = (e) => {
    const by = e.getAttribute('aria-labelledby');
    if (by) return text(by.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' '));
    const label = e.getAttribute('aria-label');
    if (label && text(label)) return text(label);
    return text(e.tagName === 'INPUT' ? e.value : e.textContent);
  };
  const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden' &&
      !e.closest('[aria-hidden="true"]');
  const wanted = target.exact ? (name) => name === text(target.name) :
      (name) => name.toLowerCase().includes(text(target.name).toLowerCase());
  return Array.from(document.querySelectorAll(
      'button, [role="button"], input[type="button"], input[type="submit"], input[type="reset"]'))
      .filter((e) => shown(e) && wanted(nameOf(e)));
});

// The box of what `target` names, in the page's coordinates, once there is
// such an element with a box: {x, y, width, height}, scrolled into view when
// `scroll`. A button must be the only one of its name.
async function boxOf(run, target, scroll) {
  let found = null;
  await waitFor(describeTarget(target), async () => {
    found = fromJson(await run(asJson(`((find, target, scroll) => {
      const elements = find(target);
      if (target.role && elements.length > 1) return {many: elements.length};
      const element = elements[0];
      if (!element) return null;
      if (scroll) element.scrollIntoView({block: 'center', inline: 'center'});
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) return null;
      return {box: {x: box.x, y: box.y, width: box.width, height: box.height}};
    })(${FindTargets}, ${JSON.stringify(target)}, ${Boolean(scroll)})`)));
    return found !== null;
  });
  if (found.many) throw new Error(`${found.many} buttons are named ${JSON.stringify(target.name)}`);
  return found.box;
}

// Where to click or tap what `target` names: its middle, scrolled into view.
// A click at that point still hits the same link when the page has just
// drawn its list anew, where an element found first and clicked later is
// gone.
async function pointAt(run, target) {
  const box = await boxOf(run, target, true);
  return {x: box.x + box.width / 2, y: box.y + box.height / 2};
}

// A new folder for files a context downloads or uploads; removed with it,
// or when this process ends.
const scratchFolders = new Set();
function scratchFolder(purpose) {
  watchEnding();
  const folder = mkdtempSync(path.join(os.tmpdir(), `quorvin-web-${purpose}-`));
  scratchFolders.add(folder);
  return folder;
}

function removeFolder(folder) {
  rmSync(folder, {recursive: true, force: true});
  scratchFolders.delete(folder);
}

// The files to hand to a file input (Playwright's FilePayload, or paths) as
// paths: payloads are written into `folder`, each in a folder of its own so
// that it keeps its name.
async function filePaths(files, folder) {
  const list = Array.isArray(files) ? files : [files];
  const paths = [];
  for (const [i, file] of list.entries()) {
    if (typeof file === 'string') {
      paths.push(path.resolve(file));
      continue;
    }
    const dir = path.join(folder, `upload-${Date.now()}-${i}`);
    await mkdir(dir, {recursive: true});
    const file_path = path.join(dir, file.name);
    await writeFile(file_path, file.buffer);
    paths.push(file_path);
  }
  return paths;
}

// Watches `folder`, where a browser saves downloads, for files it finished:
// not hidden, with no unfinished part beside it, of the same size for a few
// looks. Each is taken out of the folder into `keep` (so that a later
// download of the same name keeps its name) and given as Playwright's
// Download.
class DownloadFolder {
  constructor(folder, keep) {
    this.folder = folder;
    this.keep = keep;
    this.taken = 0;
  }

  // Removes what the folder holds (a new context starts with nothing there).
  clear() {
    for (const name of readdirSync(this.folder)) {
      if (!name.startsWith('.')) rmSync(path.join(this.folder, name), {recursive: true});
    }
  }

  #finished() {
    const names = readdirSync(this.folder);
    const unfinished = /\.(part|download|wkdownload|crdownload|tmp)$/i;
    return names.filter((name) => !name.startsWith('.') && !unfinished.test(name) &&
        !names.some((other) => other !== name && other.startsWith(name) && unfinished.test(other)));
  }

  async next(timeout = WaitLimit) {
    const deadline = Date.now() + timeout;
    const seen = new Map();  // name -> {size, mtimeMs, looks}
    for (;;) {
      for (const name of this.#finished()) {
        const file = path.join(this.folder, name);
        const stat = statSync(file, {throwIfNoEntry: false});
        if (!stat || !stat.isFile()) continue;
        const before = seen.get(name);
        if (!before || before.size !== stat.size || before.mtimeMs !== stat.mtimeMs) {
          seen.set(name, {size: stat.size, mtimeMs: stat.mtimeMs, looks: 1});
        } else if (++before.looks >= 3) {
          const kept = path.join(this.keep, `download-${++this.taken}`, name);
          await mkdir(path.dirname(kept), {recursive: true});
          renameSync(file, kept);
          return {suggestedFilename: () => name, path: async () => kept};
        }
      }
      if (Date.now() > deadline) {
        throw new Error(`no download within ${timeout} ms (the download folder holds ` +
                        `${JSON.stringify(readdirSync(this.folder))})`);
      }
      await sleep(50);
    }
  }
}

// What every engine's page offers the tests, built on a tab of its engine:
//   tab.run(expression)      the expression's value, as JSON text
//   tab.goto(url), tab.reload()
//   tab.press(modifiers, key), tab.down(key), tab.up(key), tab.type(text) (if
//                            it has its own)  in Playwright's key names
//   tab.setInputFiles(selector, files), tab.setViewportSize({width, height})
//   tab.addInitScript(source)
//   tab.click(target), tab.tap(target)  what a target names (selectorTarget,
//                            buttonTarget) clicked with the mouse, tapped
//                            with a finger
//   tab.mouse.move(x, y), tab.mouse.down(), tab.mouse.up()
//   tab.screenshot(clip)     a PNG of the part `clip` of the page (CSS
//                            pixels), in device pixels
//   tab.setDevicePixelRatio(ratio), tab.composeText(text)  where the engine
//                            can (see Page)
//   tab.errors()             the page's errors, where the engine reports none
//                            as they come
//   tab.close()
class Page {
  constructor(engine, context, tab) {
    // The engine's name ('chromium', 'firefox' or 'webkit').
    this.engine = engine.name;
    // Whether the context is a phone's (newPage({phone: true})).
    this.phone = context.phone;
    // Whether the page sees a touch screen (a coarse pointer) and taps
    // arrive as touches: in a phone's context of Chromium and Firefox, and
    // on a display opened with touch there (openOnDisplay); never in WebKit.
    this.touchScreen = context.touchScreen;
    this.#context = context;
    this.#tab = tab;
    this.keyboard = {
      press: async (keys) => {
        const {modifiers, key} = chord(keys);
        await tab.press(modifiers, key);
      },
      down: (key) => tab.down(key),
      up: (key) => tab.up(key),
      type: async (text) => {
        if (tab.type) return tab.type(text);
        for (const character of text) await tab.press([], character);
      },
    };
    // The mouse, at a point of the page's coordinates.
    this.mouse = {
      move: (x, y) => tab.mouse.move(x, y),
      down: () => tab.mouse.down(),
      up: () => tab.mouse.up(),
    };
  }

  #context;
  #tab;

  context() {
    return this.#context;
  }

  goto(url) {
    return this.#tab.goto(url);
  }

  reload() {
    return this.#tab.reload();
  }

  async evaluate(fn, arg) {
    const source = typeof fn === 'function' ? callSource(fn, arg) : String(fn);
    return fromJson(await this.#tab.run(asJson(source)));
  }

  async waitForFunction(fn, arg, options = {}) {
    let value;
    const timeout = options.timeout ?? WaitLimit;
    const deadline = Date.now() + timeout;
    while (!(value = await this.evaluate(fn, arg))) {
      if (Date.now() > deadline) {
        throw new Error(`waitForFunction: not true within ${timeout} ms: ${fn}`);
      }
      await sleep(50);
    }
    return value;
  }

  waitForTimeout(ms) {
    return sleep(ms);
  }

  // The element's text, once there is such an element.
  async textContent(selector) {
    let found;
    await waitFor(`an element ${selector}`, async () => {
      found = await this.evaluate((s) => {
        const element = document.querySelector(s);
        return element ? {text: element.textContent} : null;
      }, selector);
      return found !== null;
    });
    return found.text;
  }

  // As Playwright's: there is such an element, its box is not empty and it
  // is not hidden by its visibility.
  isVisible(selector) {
    return this.evaluate((s) => {
      const element = document.querySelector(s);
      if (!element) return false;
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== 'hidden';
    }, selector);
  }

  // `fn` called in the page with the elements matching `selector` (and `arg`).
  $$eval(selector, fn, arg) {
    const elements = `Array.from(document.querySelectorAll(${JSON.stringify(selector)}))`;
    return this.evaluate(`(${fn})(${elements}${moreArgument(arg)})`);
  }

  // `fn` called in the page with the first element matching `selector`.
  $eval(selector, fn, arg) {
    const element = `document.querySelector(${JSON.stringify(selector)})`;
    return this.evaluate(`(${fn})(${element}${moreArgument(arg)})`);
  }

  // Clicks the first element matching `selector` whose text holds `hasText`.
  click(selector, options = {}) {
    return this.#tab.click(selectorTarget(selector, options.hasText));
  }

  // Taps it, as a finger on a touch screen does (in WebKit, clicks it).
  tap(selector, options = {}) {
    return this.#tab.tap(selectorTarget(selector, options.hasText));
  }

  locator(selector, options = {}) {
    return {click: () => this.click(selector, options), tap: () => this.tap(selector, options)};
  }

  // Only buttons: the button shown whose accessible name is `name` (holds
  // it, case aside, unless `exact`), which must be the only one, clicked,
  // tapped or measured (boundingBox(), in the page's coordinates).
  getByRole(role, {name, exact = false} = {}) {
    if (role !== 'button') throw new Error(`getByRole: only 'button' is offered, not ${role}`);
    const target = buttonTarget(name, exact);
    return {
      click: () => this.#tab.click(target),
      tap: () => this.#tab.tap(target),
      boundingBox: () => boxOf(this.#tab.run, target, false),
    };
  }

  // A field's value, once there is such a field.
  async inputValue(selector) {
    let found;
    await waitFor(`a field ${selector}`, async () => {
      found = await this.evaluate((s) => {
        const element = document.querySelector(s);
        return element ? {value: element.value} : null;
      }, selector);
      return found !== null;
    });
    return found.value;
  }

  // A PNG of the page's part `clip` ({x, y, width, height} in CSS pixels),
  // in device pixels, as Playwright's screenshot({clip}).
  async screenshot({clip}) {
    return Buffer.from(await this.#tab.screenshot(clip));
  }

  // Gives the page a new pixel ratio at the same size, as a window moved to
  // a display of another scaling: the page sees the ratio, and the browser
  // tells it (its resolution's media queries change). In Chromium
  // (over the DevTools protocol) and Firefox (over WebDriver BiDi);
  // WebKitGTK takes its pixel ratio once, when it starts.
  setDevicePixelRatio(ratio) {
    if (!this.#tab.setDevicePixelRatio) {
      throw new Error(`${this.engine} cannot change a page's pixel ratio`);
    }
    return this.#tab.setDevicePixelRatio(ratio);
  }

  // Types `text` into the focused field as a device's keyboard that
  // composes words does: the word grows letter by letter in the field, and
  // is given whole at the end. Chromium alone (over the DevTools protocol):
  // WebDriver drives no input method.
  composeText(text) {
    if (!this.#tab.composeText) throw new Error(`${this.engine} cannot compose text`);
    return this.#tab.composeText(text);
  }

  setInputFiles(selector, files) {
    return this.#tab.setInputFiles(selector, files);
  }

  setViewportSize(size) {
    return this.#tab.setViewportSize(size);
  }

  // Runs `fn` (with `arg`) in every document this page loads from now on,
  // before the page's own scripts (in WebKit, in every page of the context).
  addInitScript(fn, arg) {
    const source = typeof fn === 'function' ? callSource(fn, arg) : String(fn);
    // Only in the site's documents: Firefox runs it also in the empty one a
    // window starts with and in a download's, where the page's storage is
    // refused.
    return this.#tab.addInitScript(`if (/^https?:$/.test(location.protocol)) ${source}`);
  }

  // Only 'download': the next download of this page's context not yet
  // taken, as Playwright's Download (suggestedFilename(), path()).
  waitForEvent(event, options = {}) {
    if (event !== 'download') {
      throw new Error(`waitForEvent: only 'download' is offered, not ${event}`);
    }
    return this.#context.nextDownload(options.timeout ?? WaitLimit);
  }

  close() {
    return this.#context.closePage(this.#tab);
  }
}

// What a context started for the pages it opened on displays of their own
// (browsers launched for a pixel ratio, say): each kind started once, when
// first asked for, and ended with the context.
class Started {
  #kinds = new Map();  // key -> promise of {value, end()}

  // The value of the kind `key`, started by `start` (resolving to {value,
  // end}) unless it was started already.
  async get(key, start) {
    if (!this.#kinds.has(key)) this.#kinds.set(key, start());
    return (await this.#kinds.get(key)).value;
  }

  async endAll() {
    const kinds = [...this.#kinds.values()];
    this.#kinds.clear();
    for (const kind of kinds) {
      const started = await kind.catch(() => null);
      if (started) await started.end().catch(() => {});
    }
  }
}

// A context: its pages, their errors, its downloads, and the contexts it
// opened on displays of their own (whose errors count as its own).
class Context {
  constructor(engine, {openTab, nextDownload, close, phone, touchScreen, fresh}) {
    this.engine = engine;
    this.phone = Boolean(phone);
    this.touchScreen = Boolean(touchScreen);
    this.#openTab = openTab;
    this.#nextDownload = nextDownload;
    this.#close = close;
    this.#fresh = fresh ?? (() => engine.newPage({phone: this.phone}));
  }

  #openTab;
  #nextDownload;
  #close;
  #fresh;
  #tabs = [];
  #errors = [];
  #displays = [];
  #started = new Started();
  #closed = null;
  // Called with the context's errors when it is closed.
  onClosed = null;

  async newPage() {
    const tab = await this.#openTab((error) => this.#errors.push(error));
    this.#tabs.push(tab);
    return new Page(this.engine, this, tab);
  }

  nextDownload(timeout) {
    return this.#nextDownload(timeout);
  }

  // The first page of a new context of the same engine, of the same kind
  // (a phone's or not, on the same display): a second browser profile
  // beside this one, with a storage of its own.
  freshProfile() {
    return this.#fresh();
  }

  // The first page of a new context in a browser of its own on a display
  // of `ratio` device pixels to the CSS pixel, the page `width` x `height`
  // CSS pixels, as a visitor's display set to that scaling shows it (not a
  // page scaled up); with `touch`, a touch screen where the engine can make
  // one (page.touchScreen says). Browsers started for it are kept for the
  // next page of the same kind until this context is closed. Each engine
  // says which ratios it can show (WebKit only whole ones).
  async openOnDisplay({width, height, ratio, touch = false}) {
    const display = {width, height, ratio, touch};
    const page = await this.engine.openOnDisplay(display, this.#started);
    const context = page.context();
    this.#displays.push(context);
    context.onClosed = (errors) => {
      this.#errors.push(...errors);
      this.#displays = this.#displays.filter((each) => each !== context);
    };
    return page;
  }

  async closePage(tab) {
    if (!this.#tabs.includes(tab)) return;
    this.#tabs = this.#tabs.filter((each) => each !== tab);
    if (tab.errors) this.#errors.push(...await tab.errors().catch(() => []));
    await tab.close();
  }

  // Every error thrown on the context's pages, closed ones included, and
  // on those of the contexts it opened on displays.
  async pageErrors() {
    const errors = [...this.#errors];
    for (const tab of this.#tabs) {
      if (tab.errors) errors.push(...await tab.errors().catch(() => []));
    }
    for (const display of this.#displays) errors.push(...await display.pageErrors());
    return errors;
  }

  close() {
    this.#closed ??= (async () => {
      for (const display of [...this.#displays]) await display.close().catch(() => {});
      for (const tab of [...this.#tabs]) await this.closePage(tab).catch(() => {});
      await this.#close();
      await this.#started.endAll();
      if (this.onClosed) this.onClosed(this.#errors);
    })();
    return this.#closed;
  }
}

// Chromium: Playwright as it is. A phone's context is Playwright's device
// emulation; a page on a display of its own is in a Chromium launched with
// that display's pixel ratio (--force-device-scale-factor) as well, since
// Chromium draws a ratio it only emulates by scaling a page drawn in whole
// CSS pixels, unlike a display of that ratio.
class ChromiumEngine {
  static async launch() {
    const {chromium} = await import('playwright-core');
    const executablePath = required(findProgram('chromium', 'chromium-browser'), 'Chromium');
    const browser = await chromium.launch({executablePath, headless: true, timeout: WaitLimit});
    return new ChromiumEngine(chromium, executablePath, browser);
  }

  constructor(chromium, executablePath, browser) {
    this.name = 'chromium';
    this.chromium = chromium;
    this.executablePath = executablePath;
    this.browser = browser;
    this.version = `Chromium ${browser.version()}`;
  }

  newPage({phone = false} = {}) {
    return this.#openContext(this.browser, {
      phone, touchScreen: phone,
      options: phone ? {viewport: {width: Phone.width, height: Phone.height},
                        deviceScaleFactor: Phone.deviceScaleFactor, isMobile: true, hasTouch: true} : {},
    });
  }

  async openOnDisplay(display, started) {
    const {width, height, ratio, touch} = display;
    const browser = await started.get(`chromium at ${ratio}`, async () => {
      const launched = await this.chromium.launch({
        executablePath: this.executablePath, headless: true, timeout: WaitLimit,
        args: [`--force-device-scale-factor=${ratio}`],
      });
      return {value: launched, end: () => launched.close()};
    });
    return this.#openContext(browser, {
      touchScreen: touch,
      options: {viewport: {width, height}, deviceScaleFactor: ratio, hasTouch: touch, isMobile: touch},
      fresh: () => this.openOnDisplay(display, started),
    });
  }

  async #openContext(browser, {phone = false, touchScreen, options, fresh}) {
    const context = await browser.newContext({acceptDownloads: true, ...options});
    context.setDefaultTimeout(WaitLimit);
    const downloads = [];
    const waiting = [];
    const openTab = async (onError) => {
      const page = await context.newPage();
      page.on('pageerror', (error) => onError(String(error)));
      page.on('download', (download) => {
        if (waiting.length > 0) waiting.shift()(download); else downloads.push(download);
      });
      const locate = (target) => target.role ?
        page.getByRole(target.role, {name: target.name, exact: target.exact}) :
        page.locator(target.selector, target.hasText === null ? {} : {hasText: target.hasText}).first();
      let session = null;
      const devTools = async () => session ??= await context.newCDPSession(page);
      const run = (expression) => page.evaluate(expression);
      return {
        run,
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        press: (modifiers, key) => page.keyboard.press([...modifiers, key].join('+')),
        down: (key) => page.keyboard.down(key),
        up: (key) => page.keyboard.up(key),
        type: (text) => page.keyboard.type(text),
        setInputFiles: (selector, files) => page.setInputFiles(selector, files),
        setViewportSize: (size) => page.setViewportSize(size),
        addInitScript: (source) => page.addInitScript(source),
        click: (target) => locate(target).click(),
        tap: (target) => locate(target).tap(),
        mouse: {
          move: (x, y) => page.mouse.move(x, y),
          down: () => page.mouse.down(),
          up: () => page.mouse.up(),
        },
        screenshot: (clip) => page.screenshot({clip}),
        setDevicePixelRatio: async (ratio) => {
          const cdp = await devTools();
          const [width, height] = fromJson(await run(asJson('[innerWidth, innerHeight]')));
          // Chromium tells the page of a ratio set this way (the change of
          // its resolution's media queries) only with a change of its size:
          // the page is made a pixel narrower first, then given its width back.
          for (const each of [width - 1, width]) {
            await cdp.send('Emulation.setDeviceMetricsOverride',
                           {width: each, height, deviceScaleFactor: ratio, mobile: false});
            await waitFor(`a page ${each} wide at a pixel ratio of ${ratio}`, async () =>
              sameJson(fromJson(await run(asJson('[innerWidth, devicePixelRatio]'))), [each, ratio]));
          }
        },
        composeText: async (text) => {
          const cdp = await devTools();
          for (let i = 1; i <= text.length; ++i) {
            await cdp.send('Input.imeSetComposition',
                           {text: text.slice(0, i), selectionStart: i, selectionEnd: i});
          }
          await cdp.send('Input.insertText', {text});
        },
        close: () => page.close(),
      };
    };
    const nextDownload = (timeout) => {
      if (downloads.length > 0) return Promise.resolve(downloads.shift());
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          waiting.splice(waiting.indexOf(take), 1);
          reject(new Error(`no download within ${timeout} ms`));
        }, timeout);
        const take = (download) => {
          clearTimeout(timer);
          resolve(download);
        };
        waiting.push(take);
      });
    };
    return new Context(this, {openTab, nextDownload, close: () => context.close(), phone,
                              touchScreen, fresh}).newPage();
  }

  close() {
    return this.browser.close();
  }
}

// Firefox ESR through puppeteer-core over WebDriver BiDi: its keyboard takes
// WebDriver's key values, its file inputs files on disk, and it saves
// downloads into the context's own folder. Its WebDriver BiDi gives a page a
// size and a pixel ratio (drawn at that ratio, as a display of it would
// draw the page) and sends touches, but does not make the page see a touch
// screen: a phone's context is in a Firefox launched with the preferences of
// one (TouchPreferences). A page on a display of its own is in a Firefox
// launched with that display's pixel ratio (layout.css.devPixelsPerPx).
class FirefoxEngine {
  // A touch screen as the only pointer: coarse, without hover, with touch
  // events.
  static TouchPreferences = {
    'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1,
    'dom.w3c_touch_events.enabled': 1,
  };

  static async launch() {
    const {default: puppeteer} = await import('puppeteer-core');
    const executablePath = required(findProgram('firefox-esr'), 'Firefox ESR (firefox-esr)');
    const engine = new FirefoxEngine(puppeteer, executablePath);
    engine.browser = await engine.launchBrowser({});
    engine.version = (await engine.browser.version()).replace(/^firefox\//i, 'Firefox ');
    return engine;
  }

  constructor(puppeteer, executablePath) {
    this.name = 'firefox';
    this.puppeteer = puppeteer;
    this.executablePath = executablePath;
    this.browser = null;
    this.phoneBrowser = null;
  }

  launchBrowser(preferences) {
    return this.puppeteer.launch({
      browser: 'firefox', executablePath: this.executablePath, headless: true, timeout: WaitLimit,
      protocolTimeout: 3 * WaitLimit, defaultViewport: DefaultViewport,
      extraPrefsFirefox: preferences,
      // Its headless screen, which full screen fills: a common desktop's
      // rather than its own 1366 x 768.
      env: {...process.env, MOZ_HEADLESS_WIDTH: '1920', MOZ_HEADLESS_HEIGHT: '1080'},
    });
  }

  async newPage({phone = false} = {}) {
    if (!phone) return this.#openContext(this.browser, {});
    // The phone's Firefox, started for the first phone's context.
    this.phoneBrowser ??= this.launchBrowser(FirefoxEngine.TouchPreferences);
    return this.#openContext(await this.phoneBrowser, {
      phone, touchScreen: true, viewport: {...Phone, isMobile: true, hasTouch: true},
    });
  }

  async openOnDisplay(display, started) {
    const {width, height, ratio, touch} = display;
    const browser = await started.get(`firefox at ${ratio}${touch ? ' with touch' : ''}`, async () => {
      const launched = await this.launchBrowser({
        'layout.css.devPixelsPerPx': String(ratio), ...(touch ? FirefoxEngine.TouchPreferences : {}),
      });
      return {value: launched, end: () => launched.close()};
    });
    return this.#openContext(browser, {
      touchScreen: touch, viewport: {width, height, hasTouch: touch},
      fresh: () => this.openOnDisplay(display, started),
    });
  }

  async #openContext(browser, {phone = false, touchScreen = false, viewport = null, fresh}) {
    const folder = scratchFolder('firefox');
    const downloadFolder = path.join(folder, 'downloads');
    await mkdir(downloadFolder);
    const downloads = new DownloadFolder(downloadFolder, folder);
    const context = await browser.createBrowserContext({
      downloadBehavior: {policy: 'allow', downloadPath: downloadFolder},
    });
    const key = (name) => webDriverKey('Firefox', name);
    const openTab = async (onError) => {
      const page = await context.newPage();
      page.setDefaultTimeout(WaitLimit);
      if (viewport) await page.setViewport(viewport);
      // Its errors' messages begin with the error's name already.
      page.on('pageerror', (error) => onError(error.message));
      const run = (expression) => page.evaluate(expression);
      return {
        run,
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        press: async (modifiers, name) => {
          for (const modifier of modifiers) await page.keyboard.down(key(modifier));
          await page.keyboard.press(key(name));
          for (const modifier of [...modifiers].reverse()) await page.keyboard.up(key(modifier));
        },
        down: (name) => page.keyboard.down(key(name)),
        up: (name) => page.keyboard.up(key(name)),
        setInputFiles: async (selector, files) => {
          const input = await page.waitForSelector(selector);
          try {
            await input.uploadFile(...await filePaths(files, folder));
          } finally {
            await input.dispose();
          }
        },
        setViewportSize: ({width, height}) => page.setViewport({...page.viewport(), width, height}),
        addInitScript: (source) => page.evaluateOnNewDocument(source),
        click: async (target) => {
          const {x, y} = await pointAt(run, target);
          await page.mouse.click(x, y);
        },
        tap: async (target) => {
          const {x, y} = await pointAt(run, target);
          await page.touchscreen.tap(x, y);
        },
        mouse: {
          move: (x, y) => page.mouse.move(x, y),
          down: () => page.mouse.down(),
          up: () => page.mouse.up(),
        },
        screenshot: (clip) => page.screenshot({clip}),
        // The ratio a display of that scaling would give: the page is drawn
        // at it, and its resolution's media queries change.
        setDevicePixelRatio: (ratio) =>
          page.setViewport({...page.viewport(), deviceScaleFactor: ratio}),
        close: () => page.close(),
      };
    };
    return new Context(this, {
      openTab,
      nextDownload: (timeout) => downloads.next(timeout),
      close: async () => {
        await context.close();
        removeFolder(folder);
      },
      phone, touchScreen, fresh,
    }).newPage();
  }

  async close() {
    if (this.phoneBrowser) await this.phoneBrowser.then((browser) => browser.close(), () => {});
    await this.browser.close();
  }
}

// A port on 127.0.0.1 that nothing listens on just now.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Child processes started here in groups of their own, ended with this
// process however it ends (a test run that stops half-way must not leave a
// driver that the next run would talk to).
const children = new Set();
function endGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already gone
  }
}

let endingWatched = false;
function watchEnding() {
  if (endingWatched) return;
  endingWatched = true;
  process.on('exit', () => {
    for (const child of children) endGroup(child, 'SIGKILL');
    for (const folder of scratchFolders) rmSync(folder, {recursive: true, force: true});
  });
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.on(signal, () => process.exit(128 + os.constants.signals[signal]));
  }
}

function startGroup(program, args, options) {
  watchEnding();
  const child = spawn(program, args, {...options, detached: true});
  children.add(child);
  child.exited = new Promise((resolve) => child.once('exit', resolve));
  child.once('exit', () => children.delete(child));
  return child;
}

async function stopGroup(child) {
  if (!child || !children.has(child)) return;
  endGroup(child, 'SIGTERM');
  const ended = await Promise.race([child.exited.then(() => true), sleep(3000).then(() => false)]);
  if (!ended) {
    endGroup(child, 'SIGKILL');
    await child.exited;
  }
}

// Whether something takes connections on the Unix socket `socket` within 10 s.
async function answers(socket) {
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    const connected = await new Promise((resolve) => {
      const connection = createConnection(socket, () => {
        connection.destroy();
        resolve(true);
      });
      connection.once('error', () => resolve(false));
    });
    if (connected) return true;
    await sleep(100);
  }
  return false;
}

// An Xvfb server of its own, on a display number it picks; resolves to
// {display, process}. Xvfb starting beside others now and then takes a number
// another is taking too and never answers: one that does not answer within
// 10 s is replaced, twice at most.
async function startXvfb(size) {
  const xvfb = required(findProgram('Xvfb'), 'Xvfb (xvfb)');
  let log = '';
  for (let attempt = 1; attempt <= 3; ++attempt) {
    const child = startGroup(
        xvfb, ['-displayfd', '3', '-screen', '0', `${size}x24`, '-nolisten', 'tcp'],
        {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
    child.stderr.on('data', (data) => { log += data; });
    const display = await new Promise((resolve) => {
      let text = '';
      const timer = setTimeout(() => resolve(null), 10000);
      child.stdio[3].on('data', (data) => {
        text += data;
        if (text.includes('\n')) {
          clearTimeout(timer);
          resolve(`:${text.trim()}`);
        }
      });
      child.once('exit', () => {
        clearTimeout(timer);
        resolve(null);
      });
    });
    if (display && await answers(`/tmp/.X11-unix/X${display.slice(1)}`)) {
      return {display, process: child};
    }
    await stopGroup(child);
  }
  throw new Error(`Xvfb did not start: ${log}`);
}

// WebKitGTK's MiniBrowser under an Xvfb of its own, through WebKitWebDriver.
// Each context is a WebDriver session (a new MiniBrowser, whose storage lasts
// as long as the session); each page a window of it. It cannot run a script
// before the page's own, so the site's server puts those into the page; the
// errors the page throws are kept in the page's session storage, since the
// driver cannot see the console. MiniBrowser saves downloads into its home
// folder, one of the engine's own.
class WebKitEngine {
  static ScreenSize = '2600x1600';
  static ErrorsKey = 'quorvin-test-page-errors';

  static async launch(server) {
    const driverProgram =
        required(findProgram('WebKitWebDriver'), 'WebKitWebDriver (webkit2gtk-driver)');
    const miniBrowser =
        required(WebKitEngine.findMiniBrowser(), 'MiniBrowser (libwebkit2gtk-4.1-0)');
    const {Builder} = await import('selenium-webdriver');
    const home = scratchFolder('webkit');
    let xvfb = null;
    let driver = null;
    try {
      xvfb = await startXvfb(WebKitEngine.ScreenSize);
      const env = {
        ...process.env, DISPLAY: xvfb.display, GDK_BACKEND: 'x11', HOME: home,
        XDG_CONFIG_HOME: path.join(home, '.config'), XDG_CACHE_HOME: path.join(home, '.cache'),
        XDG_DATA_HOME: path.join(home, '.local/share'),
      };
      delete env.WAYLAND_DISPLAY;
      // MiniBrowser's bar (its address field and buttons) may shrink, so
      // that its window can hold a page as narrow as a phone's.
      mkdirSync(path.join(home, '.config/gtk-3.0'), {recursive: true});
      writeFileSync(path.join(home, '.config/gtk-3.0/gtk.css'),
                    'entry, button { min-width: 0; padding: 0; margin: 0; }\n');
      driver = await WebKitEngine.startDriver(driverProgram, env);
      const engine = new WebKitEngine({Builder, driverProgram, env, miniBrowser, home, xvfb,
                                       driver, server});
      // The version, from a first session.
      const session = await engine.newSession();
      engine.version = `WebKitGTK ${(await session.getCapabilities()).get('browserVersion')}`;
      await engine.endSession(session);
      return engine;
    } catch (error) {
      if (driver) await stopGroup(driver.process);
      if (xvfb) await stopGroup(xvfb.process);
      removeFolder(home);
      throw error;
    }
  }

  // Starts a WebKitWebDriver on a free port; resolves to {url, process,
  // busy}. A driver holds one session at a time.
  static async startDriver(driverProgram, env) {
    let log = '';
    for (let attempt = 1; attempt <= 3; ++attempt) {
      const port = await freePort();
      const driver = startGroup(driverProgram, [`--port=${port}`],
                                {env, stdio: ['ignore', 'pipe', 'pipe']});
      driver.stdout.on('data', (data) => { log += data; });
      driver.stderr.on('data', (data) => { log += data; });
      const url = `http://127.0.0.1:${port}`;
      const deadline = Date.now() + 10000;
      while (Date.now() < deadline && children.has(driver)) {
        const ready = await fetch(`${url}/status`).then((r) => r.ok, () => false);
        if (ready) return {url, process: driver, busy: false};
        await sleep(50);
      }
      await stopGroup(driver);
    }
    throw new Error(`WebKitWebDriver did not start: ${log}`);
  }

  static findMiniBrowser() {
    const listed =
        spawnSync('dpkg', ['-L', 'libwebkit2gtk-4.1-0'], {encoding: 'utf8'}).stdout ?? '';
    const found = listed.split('\n').find((line) => line.endsWith('/MiniBrowser'));
    if (found && existsSync(found)) return found;
    const usual = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
    return existsSync(usual) ? usual : null;
  }

  constructor({Builder, driverProgram, env, miniBrowser, home, xvfb, driver, server}) {
    this.name = 'webkit';
    this.Builder = Builder;
    this.driverProgram = driverProgram;
    this.env = env;
    this.miniBrowser = miniBrowser;
    this.home = home;
    this.xvfb = xvfb;
    // The drivers started so far; a second profile open beside the first
    // (a second session) needs a driver of its own.
    this.drivers = [driver];
    this.server = server;
    // The scripts of the context now open, put into every page it loads.
    this.initScripts = [];
    // A page its service worker serves comes from the worker's cache, without
    // the context's scripts: while a context has scripts of its own, its
    // pages register no service worker, so that every page comes from the
    // server with them. (A test that needs both in WebKit says so.)
    setPagePrelude(() => [
      WebKitEngine.errorKeeper(),
      ...(this.initScripts.length > 0 ? [WebKitEngine.noServiceWorker()] : []),
      ...this.initScripts,
    ].join(';\n'));
  }

  // Makes the page's registering of a service worker wait for ever.
  static noServiceWorker() {
    return callSource(() => {
      if (navigator.serviceWorker) navigator.serviceWorker.register = () => new Promise(() => {});
    });
  }

  // Keeps every error the page throws in its session storage, which lasts
  // across the window's reloads.
  static errorKeeper() {
    return callSource((key) => {
      const keep = (text) => {
        try {
          const kept = JSON.parse(sessionStorage.getItem(key) || '[]');
          kept.push(text);
          sessionStorage.setItem(key, JSON.stringify(kept));
        } catch {
          // no session storage: the error goes unrecorded
        }
      };
      window.addEventListener('error', (event) => keep(String(event.error ?? event.message)));
      window.addEventListener('unhandledrejection', (event) => keep(String(event.reason)));
    }, WebKitEngine.ErrorsKey);
  }

  async newSession() {
    let driver = this.drivers.find((each) => !each.busy);
    if (!driver) {
      driver = await WebKitEngine.startDriver(this.driverProgram, this.env);
      this.drivers.push(driver);
    }
    driver.busy = true;
    try {
      const session = await this.sessionOn(driver);
      this.sessionDrivers.set(session, driver);
      return session;
    } catch (error) {
      driver.busy = false;
      throw error;
    }
  }

  // A new session (a new MiniBrowser) of the driver `driver`.
  async sessionOn(driver) {
    const session = await new this.Builder().usingServer(driver.url).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': {binary: this.miniBrowser, args: ['--automation']},
    }).build();
    await session.manage().setTimeouts({script: 3 * WaitLimit, pageLoad: WaitLimit, implicit: 0});
    return session;
  }

  // Ends `session` and frees its driver for the next.
  async endSession(session) {
    await session.quit().catch(() => {});
    const driver = this.sessionDrivers.get(session);
    this.sessionDrivers.delete(session);
    if (driver) driver.busy = false;
  }

  // Each session's driver.
  sessionDrivers = new Map();

  async newPage({phone = false} = {}) {
    this.initScripts = [];
    const session = await this.newSession();
    return this.#openContext(session, {
      phone, viewport: phone ? Phone : DefaultViewport, endSession: () => this.endSession(session),
    });
  }

  // WebKitGTK's pixel ratio is GTK's window scale, a whole number
  // (GDK_SCALE), taken once when MiniBrowser starts: a page on a display of
  // its own is in a MiniBrowser of a driver of its own, under an Xvfb large
  // enough for the window in device pixels.
  async openOnDisplay(display, started) {
    const {width, height, ratio} = display;
    if (!Number.isInteger(ratio)) {
      throw new Error(`WebKitGTK shows no page at a pixel ratio of ${ratio}: its ratio is ` +
                      'GTK\'s window scale, a whole number');
    }
    // Room for the window and MiniBrowser's bar.
    const xvfb = await startXvfb(`${Math.ceil(width * ratio) + 64}x${Math.ceil((height + 100) * ratio)}`);
    let driver = null;
    let session = null;
    const end = async () => {
      if (session) await session.quit().catch(() => {});
      if (driver) await stopGroup(driver.process);
      await stopGroup(xvfb.process);
    };
    try {
      driver = await WebKitEngine.startDriver(
          this.driverProgram, {...this.env, DISPLAY: xvfb.display, GDK_SCALE: String(ratio)});
      session = await this.sessionOn(driver);
      return await this.#openContext(session, {
        viewport: {width, height}, endSession: end, beside: true,
        fresh: () => this.openOnDisplay(display, started),
      });
    } catch (error) {
      await end();
      throw error;
    }
  }

  // A context of the WebDriver session `session`, each window's page of the
  // size `viewport` at first, ended by `endSession`. A context opened
  // `beside` the test's own leaves that one's downloads and scripts as they
  // are; a new context otherwise starts with none.
  async #openContext(session, {phone = false, viewport, endSession, beside = false, fresh}) {
    const folder = scratchFolder('webkit-context');
    const downloads = new DownloadFolder(this.home, folder);
    if (!beside) downloads.clear();
    const key = (name) => webDriverKey('WebKit', name);
    // One command at a time, each in its own window.
    let queue = Promise.resolve();
    let current = await session.getWindowHandle();
    let first = true;
    const inWindow = (handle, command) => {
      const next = queue.then(async () => {
        if (current !== handle) {
          await session.switchTo().window(handle);
          current = handle;
        }
        return command();
      });
      queue = next.catch(() => {});
      return next;
    };
    const openTab = async () => {
      let handle;
      if (first) {
        first = false;
        handle = current;
      } else {
        await (queue = queue.then(async () => {
          // A window of its own beside the others: a tab behind another,
          // or a window covered by another, is hidden, and its page draws
          // no frames.
          const windows = (await session.getAllWindowHandles()).length;
          await session.switchTo().newWindow('window');
          current = handle = await session.getWindowHandle();
          await session.manage().window().setRect(
              {x: windows * (DefaultViewport.width + 16), y: 0});
        }));
      }
      const run = (expression) =>
        inWindow(handle, () => session.executeScript(`return ${expression};`));
      const tab = {
        run,
        goto: (url) => inWindow(handle, () => session.get(url)),
        reload: () => inWindow(handle, () => session.navigate().refresh()),
        press: (modifiers, name) => inWindow(handle, () => {
          let actions = session.actions();
          for (const modifier of modifiers) actions = actions.keyDown(key(modifier));
          actions = actions.keyDown(key(name)).keyUp(key(name));
          for (const modifier of [...modifiers].reverse()) actions = actions.keyUp(key(modifier));
          return actions.perform();
        }),
        down: (name) => inWindow(handle, () => session.actions().keyDown(key(name)).perform()),
        up: (name) => inWindow(handle, () => session.actions().keyUp(key(name)).perform()),
        setInputFiles: async (selector, files) => {
          const paths = await filePaths(files, folder);
          await inWindow(handle, async () =>
            (await session.findElement({css: selector})).sendKeys(paths.join('\n')));
        },
        setViewportSize: async ({width, height}) => {
          // The window's size less the page's is MiniBrowser's own bar.
          const inner = async () =>
            fromJson(await run(asJson('[innerWidth, innerHeight, outerWidth, outerHeight]')));
          const [innerWidth, innerHeight, outerWidth, outerHeight] = await inner();
          await inWindow(handle, () => session.manage().window().setRect({
            width: width + outerWidth - innerWidth, height: height + outerHeight - innerHeight,
          }));
          let now = null;
          try {
            await waitFor(`a page of ${width} x ${height}`, async () => {
              now = await inner();
              return now[0] === width && now[1] === height;
            });
          } catch (error) {
            throw new Error(`${error.message}: the page is ${now && now.slice(0, 2).join(' x ')}`);
          }
        },
        addInitScript: async (source) => {
          this.initScripts.push(source);
        },
        click: async (target) => {
          const {x, y} = await pointAt(run, target);
          await inWindow(handle, () => session.actions()
              .move({x: Math.round(x), y: Math.round(y), origin: 'viewport'})
              .press().release().perform());
        },
        tap: (target) => tab.click(target),
        // The mouse's buttons stay as they were between actions.
        mouse: {
          move: (x, y) => inWindow(handle, () => session.actions()
              .move({x: Math.round(x), y: Math.round(y), origin: 'viewport'}).perform()),
          down: () => inWindow(handle, () => session.actions().press().perform()),
          up: () => inWindow(handle, () => session.actions().release().perform()),
        },
        // WebDriver's screenshot is of the whole page as shown, in device
        // pixels; the part wanted is cut out of it in the page.
        screenshot: async (clip) => {
          const shot = await inWindow(handle, () => session.takeScreenshot());
          const part = fromJson(await run(asJson(callSource(async ([png, box]) => {
            const ratio = window.devicePixelRatio;
            const [x, y] = [Math.round(box.x * ratio), Math.round(box.y * ratio)];
            const width = Math.round((box.x + box.width) * ratio) - x;
            const height = Math.round((box.y + box.height) * ratio) - y;
            const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
            const image = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                                                  x, y, width, height);
            const canvas = document.createElement('canvas');
            canvas.width = width;
            canvas.height = height;
            canvas.getContext('2d').drawImage(image, 0, 0);
            return canvas.toDataURL('image/png').split(',')[1];
          }, [shot, clip]))));
          return Buffer.from(part, 'base64');
        },
        errors: async () => fromJson(await run(asJson(`JSON.parse(sessionStorage.getItem(` +
            `${JSON.stringify(WebKitEngine.ErrorsKey)}) || '[]')`))),
        close: () => inWindow(handle, async () => {
          await session.close();
          current = null;
          const left = await session.getAllWindowHandles();
          if (left.length > 0) {
            await session.switchTo().window(left[0]);
            current = left[0];
          }
        }),
      };
      // Every window's page starts at the context's size: the one
      // Playwright's pages have, a phone's or the display's.
      await tab.setViewportSize(viewport);
      return tab;
    };
    return new Context(this, {
      openTab,
      nextDownload: (timeout) => downloads.next(timeout),
      close: async () => {
        await queue;
        await endSession();
        if (!beside) this.initScripts = [];
        removeFolder(folder);
      },
      phone, fresh,
    }).newPage();
  }

  async close() {
    setPagePrelude(null);
    for (const driver of this.drivers) await stopGroup(driver.process);
    await stopGroup(this.xvfb.process);
    removeFolder(this.home);
  }
}
