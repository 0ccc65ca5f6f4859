// The web page viewer end to end in headless Chromium, driven by puppeteer-core: what a reader
// does in the page, read back from the screen's text mirror, its canvas, its print view and
// its download.
//
//   WEB_VIEWER=build-web/docviewer.html DOCPACK=build/docpack LINUX_VIEWER=build/docviewer \
//       node tests/web/viewer.test.mjs
//
// UPDATE_GOLDEN=1 writes the golden pictures (tests/web/golden/, also the README's) anew for
// review in the diff. Exits 77 (skipped) with the reason when something it needs is not there
// (tests/web/browser.mjs).

import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {fileURLToPath} from 'node:url';
import {chrome, downloadsInto, inFirefox, launchFirefox, patience, skip, waitUntil} from './browser.mjs';
import {readPcf} from './pcf.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const goldenDir = path.join(here, 'golden');
const {WEB_VIEWER, DOCPACK, LINUX_VIEWER} = process.env;

if (!WEB_VIEWER || !DOCPACK || !LINUX_VIEWER) skip('WEB_VIEWER, DOCPACK and LINUX_VIEWER name what is tested');
if (!fs.existsSync(WEB_VIEWER)) skip(`no ${WEB_VIEWER}: make web builds it`);

// The document as the page carries it, one string a line.
const lines = execFileSync(DOCPACK, ['--extract', WEB_VIEWER], {encoding: 'utf8'}).split('\n');
lines.pop();

const pageUrl = 'file://' + path.resolve(WEB_VIEWER);
// The tests of what readers meet run in Firefox too; those of the page's own workings (pixels,
// downloads, touch, printing) in Chromium.
const chromiumOnly = {skip: inFirefox && 'the page\'s own workings are tested in Chromium'};
// A fresh page with the viewer, at the screen's own size unless a window is given (a touch
// screen's with touch), the print dialog stubbed so that its calls are counted.
async function openViewer(url = pageUrl, {width = 640, height = 400, touch = false, scale = 1,
                                          javaScript = true, media = [], browser = chrome.browser,
                                          slowed = false} = {}) {
  const page = await browser.newPage();
  // Touch only where asked: an older Firefox knows no screen orientation to set for it.
  await page.setViewport({width, height, deviceScaleFactor: scale, ...(touch ? {hasTouch: true, isMobile: true} : {})});
  // Through the protocol itself, which knows forced colours (Firefox takes them as settings).
  if (media.length > 0 && !inFirefox)
    await (await page.createCDPSession()).send('Emulation.setEmulatedMedia', {features: media});
  if (!javaScript) await page.setJavaScriptEnabled(false);
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  // The page is one file: nothing is fetched but the page itself and data it carries.
  page.on('request', request => {
    if (request.url() !== url && !request.url().startsWith('data:')) errors.push(`fetched ${request.url()}`);
  });
  await page.evaluateOnNewDocument(() => {
    window.printCalls = 0;
    window.print = () => { window.printCalls += 1; };
  });
  // A slow device: Chromium's own CPU throttling; in Firefox, the page's thread kept busy for
  // 40 ms of every 50.
  if (slowed && !inFirefox)
    await (await page.createCDPSession()).send('Emulation.setCPUThrottlingRate', {rate: 40});
  if (slowed && inFirefox)
    await page.evaluateOnNewDocument(() => setInterval(() => {
      for (const until = performance.now() + 40; performance.now() < until;);
    }, 50));
  await page.goto(url);
  page.errors = errors;
  return page;
}

const screenRows = page => page.$$eval('#screen-text .row', rows => rows.map(row => row.textContent));

// Waits until the mirror satisfies check (given the rows), and gives the rows.
async function waitForScreen(page, check, what) {
  const deadline = Date.now() + patience;
  for (;;) {
    const rows = await screenRows(page);
    if (rows.length === 25 && check(rows)) return rows;
    if (Date.now() > deadline) assert.fail(`the screen never showed ${what}:\n${rows.join('\n')}`);
    await new Promise(resolve => setTimeout(resolve, 25));
  }
}

const showing = text => rows => rows.some(row => row.includes(text));
// The elements the browser's accessibility tree has with this role and name (names as the
// tree computes them: spaces collapsed), as Chromium's tree and Firefox's own locator find them.
const inTree = (page, role, name) =>
  page.$$eval(`::-p-aria([role="${role}"]${name === undefined ? '' : `[name="${name}"]`})`,
              found => found.map(element => element.textContent));
const percentage = rows => Number(/% Read\s+(\d+)/.exec(rows[1])?.[1]);
// The document line at the top of the viewer's window (row 3), by its number.
const topLine = rows => lines.findIndex((line, i) => rows.slice(3, 25).every(
    (row, k) => row.trimEnd() === (lines[i + k] ?? '').trimEnd()));

// The canvas's colour at a cell's pixel as 0xRRGGBB.
const pixelAt = (page, x, y) => page.evaluate((x, y) => {
  const [r, g, b] = document.getElementById('screen').getContext('2d').getImageData(x, y, 1, 1).data;
  return r << 16 | g << 8 | b;
}, x, y);

// The canvas against a golden picture, pixel for pixel (the bitmap font makes it exact).
async function expectPicture(page, name) {
  const file = path.join(goldenDir, name);
  const shown = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  if (process.env.UPDATE_GOLDEN) {
    fs.mkdirSync(goldenDir, {recursive: true});
    fs.writeFileSync(file, Buffer.from(shown.split(',')[1], 'base64'));
    return;
  }
  const golden = 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
  const differing = await page.evaluate(async (a, b) => {
    const pixels = async url => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height).data;
    };
    const [x, y] = await Promise.all([pixels(a), pixels(b)]);
    if (x.length !== y.length) return -1;
    let count = 0;
    for (let i = 0; i < x.length; ++i) count += x[i] !== y[i];
    return count;
  }, shown, golden);
  assert.equal(differing, 0, `the screen differs from ${file} (UPDATE_GOLDEN=1 writes it anew)`);
}

async function press(page, ...keys) {
  for (const key of keys) await page.keyboard.press(key);
}

async function intoViewer(page) {
  await waitForScreen(page, showing('Use our own viewer'), 'the menu');
  await press(page, 'Enter');
  return waitForScreen(page, rows => rows[1].includes('% Read') && topLine(rows) === 0, 'the first page');
}

test('the menu, the viewer, its keys and the mouse, and the farewell', chromiumOnly, async () => {
  const page = await openViewer();
  const title = lines.find(line => line.trim() !== '').trim();
  assert.equal(await page.title(), title);
  await waitForScreen(page, showing('Create ASCII DoX'), 'the menu');
  await expectPicture(page, 'menu.png');
  await intoViewer(page);
  await expectPicture(page, 'first-page.png');
  // A line scroll moves the canvas's own rows: of its pixels only the new row's and the
  // figure's are put, and a line back up shows the first page as it was, pixel for pixel.
  await page.evaluate(() => {
    const context = document.querySelector('canvas').getContext('2d');
    const put = context.putImageData.bind(context);
    window.rowsPut = 0;
    context.putImageData = (image, x, y, ...dirty) => {
      window.rowsPut += dirty.length === 4 ? dirty[3] / 16 : image.height / 16;
      return put(image, x, y, ...dirty);
    };
  });
  await press(page, 'ArrowDown');
  await waitForScreen(page, rows => topLine(rows) === 1, 'one line down');
  assert.ok(await page.evaluate(() => window.rowsPut) <= 2,
            `a line scroll put ${await page.evaluate(() => window.rowsPut)} rows of pixels`);
  await press(page, 'ArrowUp');
  await waitForScreen(page, rows => topLine(rows) === 0, 'one line back up');
  await expectPicture(page, 'first-page.png');
  await press(page, 'ArrowDown');
  await waitForScreen(page, rows => topLine(rows) === 1, 'one line down');
  await press(page, 'PageDown');
  await waitForScreen(page, rows => topLine(rows) === 23, 'a page down');
  await press(page, 'End');
  let rows = await waitForScreen(page, rows => percentage(rows) === 100, 'the end at 100');
  assert.equal(topLine(rows), lines.length - 22);
  await press(page, 'Home');
  await waitForScreen(page, rows => topLine(rows) === 0, 'the start');
  // The mouse moved down over the page scrolls on; the wheel back up scrolls back.
  for (let y = 100; y <= 300; y += 16) await page.mouse.move(320, y);
  rows = await waitForScreen(page, rows => topLine(rows) > 0, 'the mouse scrolling');
  const moved = topLine(rows);
  await page.mouse.wheel({deltaY: 500});
  rows = await waitForScreen(page, rows => topLine(rows) > moved, 'the wheel scrolling down');
  // The viewer moves a line each time it looks: notch by notch, the wheel takes it back.
  for (let notch = 0; notch < 200 && topLine(await screenRows(page)) > 0; ++notch) {
    await page.mouse.wheel({deltaY: -100});
    await new Promise(resolve => setTimeout(resolve, 20));
  }
  await waitForScreen(page, rows => topLine(rows) === 0, 'the wheel scrolling back up');
  // ESC leaves the viewer, ESC in the menu shows the closing picture, a key ends.
  await press(page, 'Escape');
  await waitForScreen(page, showing('Use our own viewer'), 'the menu again');
  await press(page, 'Escape');
  await waitForScreen(page, rows => !rows.some(row => row.includes('Use our own viewer')), 'the closing picture');
  await press(page, 'Space');
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, {timeout: patience});
  assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), '0');
  rows = await screenRows(page);
  assert.notEqual(rows[0].trim(), '', 'the farewell line stays at the top');
  assert.deepEqual(rows.slice(1).map(row => row.trim()), Array(24).fill(''), 'the rest is black');
  assert.equal(await pixelAt(page, 320, 300), 0x000000);
  assert.deepEqual(page.errors, []);
});

test('F1 finds a word and paints its hits red; F2 prints the document', chromiumOnly, async () => {
  const page = await openViewer();
  await intoViewer(page);
  const word = 'archive';
  await press(page, 'F1');
  await waitForScreen(page, showing('Enter text string to search for:'), 'the search box');
  await page.keyboard.type(word);
  await press(page, 'Enter', 'Enter');  // the text, then not case-sensitive
  const rows = await waitForScreen(page, showing('[ SEARCH MODE ]'), 'the search mode');
  await expectPicture(page, 'search-hits.png');
  // A hit's cells have the red background, the cell behind it does not.
  const row = rows.findIndex((text, i) => i >= 3 && text.toLowerCase().includes(word));
  assert.ok(row >= 3, 'a hit on the first page');
  const col = rows[row].toLowerCase().indexOf(word);
  assert.equal(await pixelAt(page, col * 8, row * 16), 0xAA0000);
  assert.equal(await pixelAt(page, (col + word.length - 1) * 8, row * 16), 0xAA0000);
  assert.notEqual(await pixelAt(page, (col + word.length) * 8, row * 16), 0xAA0000);
  await press(page, 'Escape');

  await press(page, 'F2');
  await page.waitForFunction(() => window.printCalls === 1, {timeout: patience});
  const printed = await page.$eval('#print-view', view => view.textContent);
  assert.equal(printed, lines.map(line => line + '\n').join(''));
  assert.deepEqual(page.errors, []);
});

// The Linux viewer's export of the same document, made in a real terminal (tmux).
function linuxExport(dir) {
  const socket = path.join(dir, 'tmux');
  const tmux = (...args) => execFileSync('tmux', ['-u', '-S', socket, '-f', '/dev/null', ...args], {encoding: 'utf8'});
  tmux('new-session', '-d', '-x', '80', '-y', '25', '-c', dir,
       `${path.resolve(LINUX_VIEWER)}; exec sleep 100000`);
  try {
    tmux('set', '-g', 'window-size', 'manual');
    const waitFor = text => {
      const deadline = Date.now() + patience;
      while (!tmux('capture-pane', '-p').includes(text)) {
        if (Date.now() > deadline) throw new Error(`the Linux viewer never showed ${text}`);
        spawnSync('sleep', ['0.05']);
      }
    };
    waitFor('Create ASCII DoX');
    tmux('send-keys', 'Down');
    tmux('send-keys', 'Enter');
    waitFor('All done');
    return fs.readFileSync(path.join(dir, 'ASCII.DOX'));
  } finally {
    tmux('kill-server');
  }
}

test('the export downloads the bytes the Linux viewer writes', chromiumOnly, async t => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'docviewer-web-export-'));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  const downloads = path.join(dir, 'downloads');
  const expected = linuxExport(dir);
  const page = await openViewer();
  const downloading = await downloadsInto(page, downloads);
  await waitForScreen(page, showing('Create ASCII DoX'), 'the menu');
  await press(page, 'ArrowDown', 'Enter');
  await waitForScreen(page, showing('All done, ASCII.DOX Created'), 'the export done');
  const file = await downloading.downloaded('ASCII.DOX');
  assert.ok(fs.readFileSync(file).equals(expected), 'the download differs from the Linux export');
  await downloading.stop();
  await press(page, 'Space');
  await waitForScreen(page, showing('Use our own viewer'), 'the menu again');
  // While the page has focus the viewer's keys are not the browser's; the browser keeps its
  // own. (Keys the menu does not take, so that it stays as it is.)
  const prevented = await page.evaluate(() => Object.fromEntries(
      ['F1', 'F2', 'Home', 'End', 'PageUp', 'PageDown', 'ArrowLeft', 'ArrowRight', 'x', 'ctrl+x',
       'F5', 'F12', 'ctrl+r', 'ctrl+l'].map(name => {
        const ctrl = name.startsWith('ctrl+');
        const event = new KeyboardEvent('keydown', {key: name.replace('ctrl+', ''), ctrlKey: ctrl,
                                                    cancelable: true, bubbles: true});
        document.dispatchEvent(event);
        return [name, event.defaultPrevented];
      })));
  assert.deepEqual(prevented, {F1: true, F2: true, Home: true, End: true, PageUp: true, PageDown: true,
                               ArrowLeft: true, ArrowRight: true, x: true, 'ctrl+x': true,
                               F5: false, F12: false, 'ctrl+r': false, 'ctrl+l': false});
  await waitForScreen(page, showing('Use our own viewer'), 'the menu still');
  assert.deepEqual(page.errors, []);
});

// A viewer docpack makes of an author's text wears a title page of its own, the README's
// pictures of it too.
test('a viewer of an author\'s text shows the title page made for it', chromiumOnly, async t => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'docviewer-web-title-'));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  const text = path.join(dir, 'notes.txt');
  fs.writeFileSync(text, 'Field Notes from the Marsh\n\nThe heron came back on the third day.\n');
  const viewer = path.join(dir, 'notes.html');
  execFileSync(DOCPACK, [text, '--author', 'Ann Author', '-o', viewer, '--base', WEB_VIEWER]);
  const page = await openViewer('file://' + viewer);
  assert.equal(await page.title(), 'Field Notes from the Marsh');
  await waitForScreen(page, showing('Read it here'), 'the title page');
  const rows = await screenRows(page);
  assert.ok(rows.some(row => row.includes('Field Notes from the Marsh')), 'the title as text');
  assert.ok(rows.some(row => row.includes('by Ann Author')), 'the by-line');
  await expectPicture(page, 'title-menu.png');
  await press(page, 'Escape');
  await waitForScreen(page, showing('made with docpack'), 'the closing picture');
  await expectPicture(page, 'title-closing.png');
  await press(page, 'Space');
  const farewell = await waitForScreen(page, rows => rows[0].includes('Thank you for reading'), 'the farewell');
  assert.equal(farewell[0].trim(), 'Thank you for reading Field Notes from the Marsh.');
  assert.deepEqual(page.errors, []);
});

// The screen's box on the page, in CSS pixels.
const screenBox = page => page.$eval('#screen', canvas => {
  const box = canvas.getBoundingClientRect();
  return {left: box.left, top: box.top, right: box.right, bottom: box.bottom,
          width: box.width, height: box.height};
});

test('the whole screen fits any window: whole multiples where they fit, crisp, smooth below, as text where too small', chromiumOnly, async () => {
  const windows = [
    {width: 300, height: 200}, {width: 500, height: 350}, {width: 2000, height: 300},
    {width: 1300, height: 850}, {width: 390, height: 844, touch: true, scale: 3},
    {width: 844, height: 390, touch: true, scale: 3},
  ];
  for (const window of windows) {
    const page = await openViewer(pageUrl, window);
    await waitForScreen(page, showing('Use our own viewer'), 'the menu');
    const box = await screenBox(page);
    const what = `${window.width} x ${window.height}`;
    const ratio = window.scale ?? 1;
    if (Math.min(window.width / 640, window.height / 400) * ratio < 0.6) {
      // Too small for the screen's glyphs: its rows as text, legible, the picture's left out.
      const view = await page.evaluate(() => {
        const text = document.getElementById('screen-text');
        const shown = [...text.querySelectorAll('.row')].filter(row => getComputedStyle(row).display !== 'none');
        return {canvas: getComputedStyle(document.getElementById('screen')).display,
                font: parseFloat(getComputedStyle(text).fontSize), rows: shown.map(row => row.textContent),
                width: text.getBoundingClientRect().width};
      });
      assert.equal(view.canvas, 'none', what);
      assert.ok(view.font >= 16, `${what}: text of ${view.font}px`);
      assert.ok(view.width <= window.width, `${what}: the text wraps in the window`);
      assert.ok(view.rows.some(row => row.includes('Use our own viewer')), what);
      assert.ok(view.rows.every(row => /[\p{L}\p{N}]/u.test(row)), `${what}: no picture rows`);
      await page.keyboard.press('Enter');
      await waitForScreen(page, rows => rows[1].includes('% Read'), 'the viewer, from the keyboard');
      assert.deepEqual(page.errors, []);
      await page.close();
      continue;
    }
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= window.width + 0.5 &&
              box.bottom <= window.height + 0.5, `the screen is inside ${what}: ${JSON.stringify(box)}`);
    // As large as fits: a whole number of device pixels a pixel where the screen then keeps at
    // least its own size, else touching the room's width or height.
    const keysHeight = await page.$eval('#keys', row => row.getBoundingClientRect().height);
    const most = Math.min(window.width / 640, (window.height - keysHeight) / 400);
    const devicePixels = box.width / 640 * ratio;
    if (Math.floor(most * ratio) >= ratio)
      assert.equal(devicePixels, Math.floor(most * ratio), `${what}: a whole multiple`);
    else
      assert.ok(Math.abs(box.width / 640 - most) < 0.01, `${what}: drawn at ${box.width / 640}, not ${most}`);
    // Crisp where each pixel has a device pixel at least; smoothed where it has less, so that
    // no row of a glyph is dropped.
    const rendering = await page.$eval('#screen', canvas => getComputedStyle(canvas).imageRendering);
    if (most * ratio >= 1) assert.ok(['pixelated', 'crisp-edges'].includes(rendering), `${what}: crisp`);
    else assert.equal(rendering, 'auto', `${what}: smoothed`);
    const keys = await page.$eval('#keys', row => {
      const box = row.getBoundingClientRect();
      return {shown: getComputedStyle(row).display !== 'none', bottom: box.bottom,
              names: [...row.querySelectorAll('button')].map(button => button.textContent)};
    });
    assert.equal(keys.shown, Boolean(window.touch), `${what}: the row of keys only with touch`);
    if (window.touch) {
      assert.ok(keys.bottom <= window.height + 0.5 && keys.bottom > box.bottom, 'the keys under the screen');
      assert.deepEqual(keys.names, ['Esc', 'Enter', 'Up', 'Down', 'PgUp', 'PgDn', 'Home', 'End',
                                    'F1', 'F2', 'Space', 'Ctrl+X']);
    }
    // The README's picture of the page on a phone.
    if (process.env.UPDATE_GOLDEN && window.width === 390) {
      await page.screenshot({path: path.join(goldenDir, 'phone.png')});
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

const keyButton = (page, name) => page.$(`#keys button[data-key="${name}"]`);

test('a touch screen alone reaches everything: taps, the row of keys, the device keyboard', chromiumOnly, async () => {
  const page = await openViewer(pageUrl, {width: 390, height: 844, touch: true, scale: 3});
  await waitForScreen(page, showing('Use our own viewer'), 'the menu');
  const box = await screenBox(page);
  const cell = (col, row) => [box.left + (col - 0.5) * box.width / 80,
                              box.top + (row - 0.5) * box.height / 25];
  // A tap on the other choice selects it (its bar turns blue); a tap on it again runs it.
  // The top pixel row of a choice's cell: its background, blue where it is selected.
  const selected = row => pixelAt(page, 30 * 8, (row - 1) * 16).then(colour => colour === 0x0000AA);
  assert.ok(await selected(17) && !(await selected(18)));
  await page.touchscreen.tap(...cell(40, 18));
  for (const deadline = Date.now() + patience; !(await selected(18));) {
    if (Date.now() > deadline) assert.fail('the tap did not select the second choice');
    await new Promise(resolve => setTimeout(resolve, 25));
  }
  await page.touchscreen.tap(...cell(40, 18));
  await waitForScreen(page, showing('All done, ASCII.DOX Created'), 'the export the tap ran');
  await (await keyButton(page, 'Enter')).tap();
  await waitForScreen(page, showing('Use our own viewer'), 'the menu again');
  await page.touchscreen.tap(...cell(40, 17));
  await page.touchscreen.tap(...cell(40, 17));
  await waitForScreen(page, rows => rows[1].includes('% Read') && topLine(rows) === 0, 'the viewer');
  await (await keyButton(page, 'PageDown')).tap();
  await waitForScreen(page, rows => topLine(rows) === 22, 'a page down from the row of keys');
  // A finger dragged up the screen moves on in the document, as it drags the text.
  const [x, y] = cell(40, 24);
  await page.touchscreen.touchStart(x, y);
  for (let step = 1; step <= 16; ++step) await page.touchscreen.touchMove(x, y - step * box.height / 25);
  await page.touchscreen.touchEnd();
  await waitForScreen(page, rows => topLine(rows) > 22, 'the finger scrolling');
  // The search field brings up the device's keyboard, whose text reaches the program.
  await (await keyButton(page, 'F1')).tap();
  await waitForScreen(page, showing('Enter text string to search for:'), 'the search box');
  await page.waitForFunction(() => document.activeElement?.id === 'typing', {timeout: patience});
  for (const ch of 'archive') await page.keyboard.sendCharacter(ch);
  await waitForScreen(page, showing('archive'), 'the word typed on the device keyboard');
  await (await keyButton(page, 'Enter')).tap();
  await waitForScreen(page, showing('yes  NO'), 'the case question');
  await (await keyButton(page, 'Enter')).tap();
  await waitForScreen(page, showing('[ SEARCH MODE ]'), 'the search mode');
  await page.waitForFunction(() => document.activeElement?.id !== 'typing', {timeout: patience});
  assert.deepEqual(page.errors, []);
});

test('AltGr and Option characters are typed; the browser\'s keys never reach the program', chromiumOnly, async () => {
  const page = await openViewer();
  await intoViewer(page);
  await press(page, 'F1');
  await waitForScreen(page, showing('Enter text string to search for:'), 'the search box');
  // AltGr comes as Ctrl and Alt (Windows, Linux), Option as Alt (macOS): the key is the character.
  await page.evaluate(() => {
    for (const [key, ctrlKey, altKey] of [['@', true, true], ['{', false, true], ['\\', true, true]])
      dispatchEvent(new KeyboardEvent('keydown', {key, ctrlKey, altKey, cancelable: true}));
  });
  await waitForScreen(page, showing('@{\\'), 'the characters AltGr and Option typed');
  await press(page, 'Enter');
  await waitForScreen(page, showing('yes  NO'), 'the case question');
  // Any key the program takes toggles the answer: of these four, only x is the program's.
  await page.evaluate(() => {
    for (const [key, ctrlKey] of [['f', true], ['F11', false], ['F12', false], ['x', false]])
      dispatchEvent(new KeyboardEvent('keydown', {key, ctrlKey, cancelable: true}));
  });
  await waitForScreen(page, showing('YES  no'), 'one toggle, by x alone');
  assert.deepEqual(page.errors, []);
});

test('the mouse and the wheel scroll over the black margin too', chromiumOnly, async () => {
  const page = await openViewer(pageUrl, {width: 1300, height: 400});
  await intoViewer(page);
  const box = await screenBox(page);
  assert.ok(box.left >= 300, 'a margin beside the screen');
  for (let y = 100; y <= 300; y += 16) await page.mouse.move(100, y);
  const rows = await waitForScreen(page, rows => topLine(rows) > 0, 'the mouse over the margin scrolling');
  await page.mouse.wheel({deltaY: 500});
  await waitForScreen(page, more => topLine(more) > topLine(rows), 'the wheel over the margin scrolling');
  assert.deepEqual(page.errors, []);
});

test('the browser\'s own print has the document; Ctrl+X just after F2 cancels printing', chromiumOnly, async () => {
  const page = await openViewer();
  await intoViewer(page);
  await page.emulateMediaType('print');
  const printed = () => page.evaluate(() => [...document.querySelectorAll('pre')]
      .filter(view => getComputedStyle(view).display !== 'none').map(view => view.textContent));
  assert.deepEqual(await printed(), [lines.map(line => line + '\n').join('')], 'Ctrl+P before F2');
  await page.emulateMediaType('screen');
  // Ctrl+X typed as soon as the document is in the print view, while the notice shows: the
  // dialog never opens, and Ctrl+P prints the document again.
  await page.evaluate(() => {
    const view = document.getElementById('print-view');
    new MutationObserver((changes, observer) => {
      if (view.textContent === '') return;
      observer.disconnect();
      window.cancelledWhileShown = document.getElementById('screen-text').textContent.includes('Now Printing');
      dispatchEvent(new KeyboardEvent('keydown', {key: 'x', ctrlKey: true, cancelable: true}));
    }).observe(view, {childList: true, subtree: true, characterData: true});
  });
  await press(page, 'F2');
  await page.waitForFunction(() => window.cancelledWhileShown !== undefined, {timeout: patience});
  assert.ok(await page.evaluate(() => window.cancelledWhileShown), 'the notice was on the screen');
  await waitForScreen(page, rows => !showing('Now Printing')(rows), 'the notice gone');
  assert.equal(await page.evaluate(() => window.printCalls), 0, 'the dialog opened');
  assert.equal(await page.$eval('#print-view', view => view.textContent), '');
  // Printed with F2, the print view holds what the printer got.
  await press(page, 'F2');
  await page.waitForFunction(() => window.printCalls === 1, {timeout: patience});
  await page.emulateMediaType('print');
  assert.deepEqual(await printed(), [lines.map(line => line + '\n').join('')], 'Ctrl+P after F2');
  assert.deepEqual(page.errors, []);
});

test('without JavaScript the page says what it is and shows the document as text', chromiumOnly, async () => {
  const page = await openViewer(pageUrl, {javaScript: false});
  const shown = await page.evaluate(() => ({
    notice: document.body.innerText,
    text: document.getElementById('document').textContent,
    canvas: getComputedStyle(document.getElementById('screen')).display,
  }));
  assert.match(shown.notice, /document viewer[\s\S]*needs JavaScript/);
  assert.equal(shown.text, lines.map(line => line + '\n').join(''));
  assert.equal(shown.canvas, 'none');
});

// Terminus Font's Unicode face, from which the page's fonts are made for every code page.
const terminus = '/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz';

test('a text in another script shows its own letters, drawn with its code page\'s glyphs', chromiumOnly, async t => {
  if (!fs.existsSync(terminus)) return t.skip(`no ${terminus} (Debian's xfonts-terminus) to compare with`);
  const font = readPcf(terminus);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'docviewer-web-script-'));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  for (const [name, language] of [['russian', 'ru'], ['greek', 'el'], ['polish', 'pl']]) {
    const text = path.join(here, '..', 'languages', `${name}.txt`);
    const viewer = path.join(dir, `${name}.html`);
    execFileSync(DOCPACK, [text, `--language=${language}`, '-o', viewer, '--base', WEB_VIEWER],
                 {stdio: 'ignore'});
    const written = fs.readFileSync(text, 'utf8').split('\n');
    const page = await openViewer('file://' + viewer);
    assert.equal(await page.$eval('html', html => html.lang), language);
    assert.equal(await page.title(), written[0]);
    await waitForScreen(page, showing('Read it here'), 'the title page');
    await press(page, 'Enter');
    const rows = await waitForScreen(page, showing('% Read'), `the ${name} text`);
    for (let i = 0; i < written.length - 1; ++i) assert.equal(rows[3 + i].trimEnd(), written[i]);
    // Each cell of the text, pixel for pixel: the glyph's pixels in one colour, the others in
    // another, as the font draws the character the text mirror holds there.
    const {width, pixels} = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return {width: canvas.width, pixels: Array.from(data)};
    });
    assert.equal(width, 640);
    const colour = (x, y) => pixels.slice(4 * (y * width + x), 4 * (y * width + x) + 3).join();
    for (let row = 3; row < 3 + written.length - 1; ++row) {
      const chars = Array.from(rows[row]);
      for (let col = 0; col < 80; ++col) {
        const glyph = font.glyph(chars[col].codePointAt(0));
        assert.ok(glyph, `Terminus Font has ${chars[col]}`);
        const inks = new Set(), papers = new Set();
        for (let y = 0; y < 16; ++y)
          for (let x = 0; x < 8; ++x)
            ((glyph[y] >> (7 - x)) & 1 ? inks : papers).add(colour(8 * col + x, 16 * row + y));
        assert.ok(inks.size <= 1 && papers.size === 1 && !inks.has([...papers][0]),
                  `${name}: ${chars[col]} at row ${row + 1}, column ${col + 1} is not its glyph`);
      }
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

const axeScript = path.join(here, 'node_modules', 'axe-core', 'axe.min.js');
// axe-core's findings on the page as it stands, one line each.
const axeFindings = async page => {
  if (!await page.evaluate(() => typeof axe !== 'undefined')) await page.addScriptTag({path: axeScript});
  return page.evaluate(async () => (await axe.run(document)).violations.map(
      violation => `${violation.id} (${violation.impact}) at ${violation.nodes.map(node => node.target).join(', ')}`));
};

// A page whose export downloads into a folder of the test's, removed after it.
async function openExportingViewer(t, options) {
  const page = await openViewer(pageUrl, options);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'docviewer-web-export-'));
  t.after(() => fs.rmSync(folder, {recursive: true, force: true}));
  await downloadsInto(page, folder);
  return page;
}

test('axe-core finds nothing in any state, and Tab leaves the screen', async t => {
  const page = await openExportingViewer(t);
  const states = [
    ['the menu', [], showing('Use our own viewer')],
    ['the viewer', ['Enter'], rows => rows[1].includes('% Read')],
    ['the search dialogue', ['F1'], showing('Enter text string to search for:')],
    ['the case question', ['l', 'a', 'n', 't', 'e', 'r', 'n', 'Enter'], showing('Case-sensitive search?')],
    ['the hits', ['Enter'], showing('[ SEARCH MODE ]')],
    ['the printing notice', ['Escape', 'F2'], showing('Now Printing')],
    ['the export box', ['Escape', 'ArrowDown', 'Enter'], showing('All done')],
    ['the closing picture', [' ', 'Escape'], rows => !showing('Use our own viewer')(rows)],
    ['the farewell', [' '], rows => rows[0].trim() !== '' && !rows[1].includes('Use our own')],
  ];
  for (const [name, keys, shown] of states) {
    await press(page, ...keys);
    await waitForScreen(page, shown, name);
    assert.deepEqual(await axeFindings(page), [], name);
    if (name === 'the viewer') {
      // The keyboard is not trapped: Tab takes the focus off the screen, Shift+Tab brings it back.
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      await page.keyboard.press('Tab');
      assert.notEqual(await page.evaluate(() => document.activeElement.id), 'screen');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      assert.equal(await page.$eval('#screen', canvas => canvas.getAttribute('aria-label')),
                   `${await page.title()}, document viewer`);
    }
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a tap ends every screen that waits for any key', chromiumOnly, async t => {
  const page = await openExportingViewer(t, {width: 390, height: 844, touch: true});
  await waitForScreen(page, showing('Use our own viewer'), 'the menu');
  const box = await page.$eval('#screen', canvas => {
    const r = canvas.getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height};
  });
  // A tap on a cell of the screen (1-based), away from the menu's choices.
  const tapAt = (col, row) => page.touchscreen.tap(box.left + (col - 0.5) * box.width / 80,
                                                   box.top + (row - 0.5) * box.height / 25);
  await press(page, 'ArrowDown', 'Enter');
  await waitForScreen(page, showing('All done'), 'the export box');
  await tapAt(5, 3);
  await waitForScreen(page, showing('Use our own viewer'), 'the menu again');
  await press(page, 'Escape');
  await waitForScreen(page, rows => !showing('Use our own viewer')(rows), 'the closing picture');
  await tapAt(5, 3);
  await waitForScreen(page, rows => rows[0].trim() !== '' && !rows[1].includes('Use our own'),
                      'the farewell');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('what changes is said to a reader who does not see the screen', async () => {
  const page = await openViewer();
  const said = id => page.$eval(`#${id}`, region => region.textContent.replace(/\u00A0$/, ''));
  await waitForScreen(page, showing('Use our own viewer'), 'the menu');
  await waitUntil(async () => (await said('spoken')).includes('Use our own viewer'), 'the choice said');
  await press(page, 'Enter');
  await waitForScreen(page, rows => rows[1].includes('% Read'), 'the viewer');
  await waitUntil(async () => (await said('spoken')).startsWith(lines[0]), 'the first line said');
  await press(page, 'PageDown');
  await waitUntil(async () => /^.*, \d+%$/.test(await said('spoken')) &&
                              (await said('spoken')).startsWith(lines[22]), 'the next page said');
  await press(page, 'F1');
  await waitForScreen(page, showing('Enter text string to search for:'), 'the search');
  await page.keyboard.type('zzzzqqq');
  await press(page, 'Enter', 'Enter');
  await waitUntil(async () => (await said('alert')).includes('End of Search!'), 'the box said');
  assert.equal(await page.$eval('#alert', region => region.getAttribute('role')), 'alert');
  assert.equal(await page.$eval('#spoken', region => region.getAttribute('aria-live')), 'polite');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The least contrast between the two colours of any cell of the canvas that has two.
const leastContrast = page => page.evaluate(() => {
  const {data} = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 400);
  const luminance = rgb => {
    const [r, g, b] = [16, 8, 0].map(shift => {
      const c = (rgb >> shift & 255) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  let least = 21;
  for (let cell = 0; cell < 2000; ++cell) {
    const colours = new Set();
    for (let y = 0; y < 16; ++y)
      for (let x = 0; x < 8; ++x) {
        const at = 4 * ((Math.floor(cell / 80) * 16 + y) * 640 + cell % 80 * 8 + x);
        colours.add(data[at] << 16 | data[at + 1] << 8 | data[at + 2]);
      }
    if (colours.size !== 2) continue;
    const [a, b] = [...colours].map(luminance).sort((x, y) => y - x);
    least = Math.min(least, (a + 0.05) / (b + 0.05));
  }
  return least;
});

test('zoom enlarges the screen; high contrast, less motion; pictures passed over; Shift+drag selects', async () => {
  // At 200% zoom the screen is drawn twice as large, and the page scrolls to all of it.
  const page = await openViewer(pageUrl, {width: 1280, height: 800});
  await waitForScreen(page, showing('Use our own viewer'), 'the menu');
  assert.equal((await screenBox(page)).width, 1280);
  await page.setViewport({width: 640, height: 400, deviceScaleFactor: 2});
  await waitUntil(async () => (await screenBox(page)).width === 1280, 'the screen zoomed');
  assert.ok(await page.evaluate(() => document.scrollingElement.scrollWidth > innerWidth), 'the page scrolls');
  // A screen reader passes over the rows of the menu's picture, not over its words.
  const rows = await screenRows(page);
  const hidden = await page.$$eval('#screen-text .row', divs => divs.map(div => div.getAttribute('aria-hidden') === 'true'));
  rows.forEach((row, i) => assert.equal(hidden[i], !/[\p{L}\p{N}]/u.test(row), `row ${i + 1}: ${row}`));
  assert.ok(hidden.slice(5, 10).every(Boolean), 'the logo');
  assert.equal(hidden[16], false, 'the first choice');

  // The menu's choices are a list that says which is selected.
  const options = () => page.$$eval('#screen-text [role=listbox] [role=option]',
                                    found => found.map(option => [option.textContent.trim(), option.getAttribute('aria-selected')]));
  assert.deepEqual((await options()).map(([, selected]) => selected), ['true', 'false']);
  // As the browser's accessibility tree has it: the screen named, the choices a list.
  const title = await page.title();
  assert.equal((await inTree(page, 'application', `${title}, document viewer`)).length, 1, 'the screen');
  assert.equal((await inTree(page, 'heading', title)).length, 1, 'the title');
  assert.equal((await inTree(page, 'listbox', 'Choices')).length, 1, 'the list');
  // Each choice is heard as its words, without the shades around them.
  for (const choice of ['Use our own viewer', 'Create ASCII DoX'])
    assert.equal((await inTree(page, 'option', choice)).length, 1, choice);
  if (!inFirefox) {
    // Only Chromium gives its whole tree: the choice selected there, and no picture rows.
    const nodes = [];
    const walk = node => { nodes.push(node); (node.children ?? []).forEach(walk); };
    walk(await page.accessibility.snapshot({interestingOnly: false}));
    assert.ok(!nodes.some(node => /^[\s\u2580-\u259F]*[\u2580-\u259F][\s\u2580-\u259F]*$/u.test(node.name ?? '')),
              'no picture rows');
    assert.deepEqual(nodes.filter(node => node.role === 'option').map(option => [option.name.trim(), option.selected ?? false]),
                     [['Use our own viewer', true], ['Create ASCII DoX', false]]);
  }
  await press(page, 'ArrowDown');
  await waitUntil(async () => (await options())[1]?.[1] === 'true', 'the second choice selected');
  await press(page, 'ArrowUp');
  await waitUntil(async () => (await options())[0]?.[1] === 'true', 'the first choice selected again');

  // Shift and a drag select the screen's text, and the viewer does not move.
  await page.setViewport({width: 640, height: 400});
  await press(page, 'Enter');
  const before = await waitForScreen(page, rows => rows[1].includes('% Read'), 'the viewer');
  const box = await screenBox(page);
  const cell = (col, row) => [box.left + (col - 0.5) * box.width / 80, box.top + (row - 0.5) * box.height / 25];
  await page.keyboard.down('Shift');
  await page.mouse.move(...cell(3, 4));
  await page.mouse.down();
  await page.mouse.move(...cell(12, 6), {steps: 5});
  await page.mouse.up();
  await page.keyboard.up('Shift');
  const selected = (await page.evaluate(() => getSelection().toString())).split('\n').filter(Boolean);
  assert.equal(selected[0].trimEnd(), before[3].slice(2).trimEnd());
  assert.equal(selected.at(-1), before[5].slice(0, 12));
  assert.deepEqual(await screenRows(page), before, 'the drag moved nothing');
  assert.ok(await leastContrast(page) < 4.5, 'the legend\'s keys, red on grey');
  assert.deepEqual(page.errors, []);
  await page.close();

  // Forced colours and less motion: every cell at 4.5:1 or more, the hits still marked, and
  // the search field's cursor still.
  // Firefox has them as the reader's settings: colours of their own, less motion.
  const settings = inFirefox && fs.mkdtempSync(path.join(os.tmpdir(), 'docviewer-firefox-settings-'));
  const firefoxWithSettings = inFirefox &&
      await launchFirefox(settings, {'browser.display.document_color_use': 2, 'ui.prefersReducedMotion': 1});
  const wishes = inFirefox ? [[{name: 'forced-colors', value: 'active'}, {name: 'prefers-reduced-motion', value: 'reduce'}]]
                           : [[{name: 'forced-colors', value: 'active'}, {name: 'prefers-reduced-motion', value: 'reduce'}],
                              [{name: 'prefers-contrast', value: 'more'}]];
  for (const media of wishes) {
    const still = await openViewer(pageUrl, {media, browser: firefoxWithSettings || chrome.browser});
    await intoViewer(still);
    assert.ok(await leastContrast(still) >= 4.5, JSON.stringify(media));
    await press(still, 'F1');
    await waitForScreen(still, showing('Enter text string to search for:'), 'the search dialogue');
    if (media.length === 2) {
      const frames = [];
      for (let i = 0; i < 4; ++i) {
        frames.push(await still.$eval('#screen', canvas => canvas.toDataURL()));
        await new Promise(resolve => setTimeout(resolve, 150));
      }
      assert.ok(frames.every(frame => frame === frames[0]), 'nothing blinks');
    }
    await press(still, 'l', 'a', 'n', 't');
    // The search field is a text field named by its question.
    await waitUntil(() => still.$eval('#screen-text', text => text.querySelector('[role=textbox]')
                                          ?.textContent.includes('lant')), 'the field with what was typed');
    assert.equal(await still.$eval('#screen-text [role=textbox]', field => field.getAttribute('aria-label')),
                 'Enter text string to search for:');
    assert.equal((await inTree(still, 'textbox', 'Enter text string to search for:')).length, 1, 'the field in the tree');
    await press(still, 'e', 'r', 'n', 'Enter', 'Enter');
    await waitForScreen(still, showing('[ SEARCH MODE ]'), 'the hits');
    assert.equal(await still.$$eval('#screen-text [role=textbox]', fields => fields.length), 0, 'no field now');
    // The hits are marked in the text too.
    const marked = await still.$$eval('#screen-text mark', marks => marks.map(mark => mark.textContent));
    assert.ok(marked.length > 0 && marked.every(text => text.toLowerCase() === 'lantern'), marked.join());
    assert.deepEqual(await inTree(still, 'mark'), marked, 'the marks in the tree');
    const yellow = await still.evaluate(() => {
      const {data} = document.getElementById('screen').getContext('2d').getImageData(0, 48, 640, 352);
      for (let at = 0; at < data.length; at += 4)
        if (data[at] === 255 && data[at + 1] === 255 && data[at + 2] === 0) return true;
      return false;
    });
    assert.ok(yellow, 'the hits marked in yellow');
    assert.deepEqual(still.errors, []);
    await still.close();
  }
  if (firefoxWithSettings) {
    await firefoxWithSettings.close();
    fs.rmSync(settings, {recursive: true, force: true});
  }
});

// A find that comes while the program is still at work on the last one's keys (a browser may
// reveal a part again as it settles, a reader may find again at once) starts from where those
// keys lead, not from the screen they have not changed yet; the later find wins.
test('a find that comes while the viewer moves to the last one goes from where that leads', async () => {
  const page = await openViewer();
  await intoViewer(page);
  const found = parts => page.evaluate(lines => {
    const all = [...document.getElementById('findable').children];
    for (const line of lines)
      all.find(part => Number(part.dataset.line) === line).dispatchEvent(new Event('beforematch', {bubbles: true}));
  }, parts);
  await found([132, 132]);
  const twice = await waitForScreen(page, rows => topLine(rows) === 132 || topLine(rows) > 132 + 21,
                                    'the page of line 133');
  assert.equal(topLine(twice), 132, 'the same find twice goes there once');
  await found([264, 44]);
  const later = await waitForScreen(page, rows => topLine(rows) >= 0 && topLine(rows) !== 132, 'another page');
  assert.equal(topLine(later), 44, 'the later find');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// However slow the device (the program throttled to take many times as long from its start to
// its menu and on to the viewer), the find lands on its page.
for (const slowed of [false, true]) {
  test(`the browser's find finds the whole document and brings the viewer to its page${slowed ? ', on a slow device' : ''}`, async () => {
    // A line far into the document that is there once: a text fragment finds it as the
    // browser's find does, in the page's parts hidden until found.
    const target = lines.findIndex((line, i) => i > 150 && line.trim().length > 30 &&
                                                lines.filter(other => other.includes(line.trim())).length === 1);
    const url = `${pageUrl}#:~:text=${encodeURIComponent(lines[target].trim())}`;
    const page = slowed ? await openViewer(url, {slowed: true}) : await openViewer(url);
    const shown = await waitForScreen(page, showing(lines[target].trim()), `line ${target + 1} found`);
    assert.equal(topLine(shown), Math.floor(target / 22) * 22, 'the page that holds it');
    // Nothing more follows: the viewer stays on that page.
    await press(page, 'F1');
    await waitForScreen(page, showing('Enter text string to search for:'), 'the search dialogue');
    await press(page, 'Escape');
    const after = await waitForScreen(page, rows => topLine(rows) >= 0, 'the viewer again');
    assert.equal(topLine(after), Math.floor(target / 22) * 22, 'still the page that holds it');
    assert.ok(await page.$eval('#findable', parts => [...parts.children].every(part =>
        part.getAttribute('hidden') === 'until-found')), 'the parts hidden again');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
