// docpack.html end to end in headless Chromium, driven by puppeteer-core: an author's text in,
// a report, a preview and a viewer for every target out, each the bytes the Linux docpack
// makes of the same text, choices and base.
//
//   DOCPACK_PAGE=build-web/docpack.html DOCPACK=build/docpack node tests/web/docpack.test.mjs
//
// UPDATE_GOLDEN=1 also writes the README's picture of the page (tests/web/golden/docpack.png).
// Exits 77 (skipped) with the reason when something it needs is not there (tests/web/browser.mjs).

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import {chrome, downloadsInto, skip, waitUntil} from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const {DOCPACK_PAGE, DOCPACK} = process.env;
if (!DOCPACK_PAGE || !DOCPACK) skip('DOCPACK_PAGE and DOCPACK name what is tested');
if (!fs.existsSync(DOCPACK_PAGE)) skip(`no ${DOCPACK_PAGE}: make web builds it`);
const pageUrl = 'file://' + path.resolve(DOCPACK_PAGE);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'docviewer-docpack-page-'));
process.on('exit', () => fs.rmSync(work, {recursive: true, force: true}));

// The base viewers the page carries, as files for the Linux docpack's --base.
const pageText = fs.readFileSync(DOCPACK_PAGE, 'latin1');
const bases = {};
for (const [, target, base64] of pageText.matchAll(
         /<script type="application\/gzip;base64" class="base" data-target="([^"]+)">([^<]*)<\/script>/g)) {
  bases[target] = path.join(work, `base-${target}`);
  fs.writeFileSync(bases[target], zlib.gunzipSync(Buffer.from(base64, 'base64')));
}

function linuxDocpack(args) {
  return spawnSync(path.resolve(DOCPACK), args, {cwd: work, encoding: 'buffer'});
}

// A fresh page of docpack.html, every request it makes counted.
async function openDocpack({width = 1280, height = 900} = {}) {
  const page = await chrome.browser.newPage();
  await page.setViewport({width, height});
  page.errors = [];
  page.on('pageerror', error => page.errors.push(error.message));
  page.on('request', request => {
    if (request.url() !== pageUrl && !request.url().startsWith('data:') &&
        !request.url().startsWith('blob:') && !request.url().startsWith('about:'))
      page.errors.push(`requested ${request.url()}`);
  });
  await page.goto(pageUrl);
  return page;
}

const report = page => page.$eval('#report', element => element.textContent);
const offered = page => page.$$eval('#downloads button', buttons => buttons.every(button => !button.disabled));

// The page's report once it has taken the text and choices as they stand.
async function waitForReport(page, check, what) {
  let text;
  try {
    return await waitUntil(async () => {
      text = await report(page);
      return check(text) && text;
    }, what);
  } catch (error) {
    error.message += `; the report says:\n${text}`;
    throw error;
  }
}

// The preview's screen, as its text mirror has it.
async function previewRows(page) {
  const frame = await (await page.$('#preview-frame')).contentFrame();
  return frame.$$eval('#screen-text .row', rows => rows.map(row => row.textContent)).catch(() => []);
}

test('a chosen text and a title make a viewer for every target, the Linux bytes each', async () => {
  const text = path.join(work, 'heron.txt');
  fs.writeFileSync(text, 'Field Notes\n\nThe heron came back at dusk \u2014 the reeds were still.\n' +
                         'A'.repeat(95) + ' long\n');
  const page = await openDocpack();
  const downloading = await downloadsInto(page, path.join(work, 'downloads'));
  await (await page.$('input[type=file]')).uploadFile(text);
  await waitForReport(page, text => text.includes('heron.txt:4:81: line is longer than 80'),
                      'the long line told');
  await page.click('input[name=wrap]');
  await waitUntil(async () => (await previewRows(page)).some(row => row.includes('Read it here')),
                  'the preview\'s menu');
  // The preview is made again as the author types, and leaves the keyboard where it is.
  await page.click('input[name=title]');
  await page.keyboard.type('Heron');
  await waitForReport(page, text => /title +Heron\n/.test(text), 'a report with the first word');
  await waitUntil(async () => (await previewRows(page)).some(row => row.includes('Heron')),
                  'the preview with the first word');
  await page.keyboard.type(' Days');
  await page.type('input[name=author]', 'A. Walker');
  const said = await waitForReport(page, text => text.includes('Heron Days') && text.includes('lines'),
                                   'a report with the title');
  const options = ['--title=Heron Days', '--author=A. Walker', '--wrap=80'];
  const check = linuxDocpack(['--check', ...options, 'heron.txt']);
  assert.equal(said, (check.stderr.toString() + check.stdout.toString()).trimEnd(),
               'the page tells what the command line tells');
  await waitUntil(() => offered(page), 'the downloads');

  // The preview shows the menu of the title page made for the text; a click gives it the keys.
  await waitUntil(async () => (await previewRows(page)).some(row => row.includes('Read it here')),
                  'the preview\'s menu');
  assert.ok((await previewRows(page)).some(row => row.includes('A. Walker')));
  if (process.env.UPDATE_GOLDEN) await page.screenshot({path: path.join(here, 'golden', 'docpack.png')});
  await page.click('#preview-frame');
  await page.keyboard.press('Enter');
  await waitUntil(async () => (await previewRows(page))[1]?.includes('% Read'), 'the preview\'s viewer');

  const names = {'linux-x86_64': 'heron.tar.gz', 'linux-arm64': 'heron-arm64.tar.gz', windows: 'heron.exe',
                 web: 'heron.html'};
  for (const [target, name] of Object.entries(names)) {
    const button = await page.$(`#downloads button[data-target="${target}"]`);
    const label = await button.evaluate(element => element.textContent);
    assert.ok(label.includes(target) && label.includes(name), `the ${target} button says ${label}`);
    await button.click();
    const file = await downloading.downloaded(name);
    // Under the same name: an archive holds the viewer by its name.
    fs.mkdirSync(path.join(work, 'linux'), {recursive: true});
    const made = path.join(work, 'linux', name);
    const linux = linuxDocpack([`--target=${target}`, `--base=${bases[target]}`, '-o', made, ...options,
                                'heron.txt']);
    assert.equal(linux.status, 0, linux.stderr.toString());
    assert.ok(fs.readFileSync(file).equals(fs.readFileSync(made)), `${name} differs from the Linux docpack's`);
  }
  await downloading.stop();
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a problem is told as the command line tells it, and nothing is offered while it stands', async () => {
  const page = await openDocpack();
  const text = 'Wide\n\n' + 'w'.repeat(120) + '\n\u0001 a control\n';
  await page.type('textarea[name=pasted]', 'x');
  await page.$eval('textarea[name=pasted]', (area, text) => {
    area.value = text;
    area.dispatchEvent(new Event('input'));
  }, text);
  await page.click('input[name=strict]');
  const said = await waitForReport(page, text => text.includes('control character'), 'the problem');
  fs.writeFileSync(path.join(work, 'document.txt'), text);
  const check = linuxDocpack(['--strict', '--check', 'document.txt']);
  assert.equal(check.status, 1);
  assert.equal(said, (check.stderr.toString() + check.stdout.toString()).trimEnd());
  assert.equal(await offered(page), false);
  assert.equal(await page.$eval('#preview-frame', frame => frame.hasAttribute('srcdoc')), false);

  // Mended, the text is offered again; a picture source of the author's is the menu.
  await page.$eval('textarea[name=pasted]', area => {
    area.value = 'Short\n\nAll fine.\n';
    area.dispatchEvent(new Event('input'));
  });
  await waitUntil(() => offered(page), 'the downloads for the mended text');
  const menu = await page.$eval('#source-menu', link => fetch(link.href).then(answer => answer.text()));
  const own = menu.replace(/Short/g, 'SHORT');
  assert.notEqual(own, menu, 'the menu source names the title');
  fs.writeFileSync(path.join(work, 'menu.txt'), own);
  await (await page.$('input[name=menu]')).uploadFile(path.join(work, 'menu.txt'));
  await waitForReport(page, text => text.includes('bytes, from menu.txt'), 'the author\'s menu');
  await waitUntil(async () => (await previewRows(page)).some(row => row.includes('SHORT')),
                  'the author\'s menu in the preview');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an artist\'s ANSI picture is the preview\'s menu at once, its rows chosen, and comes back as .ans', async () => {
  const page = await openDocpack();
  await page.$eval('textarea[name=pasted]', area => {
    area.value = 'Dawn\n\nThe text.\n';
    area.dispatchEvent(new Event('input'));
  });
  let art = '';
  for (let row = 1; row <= 40; ++row) art += `\x1b[1;3${row % 7 + 1}mline ${row} of the picture\r\n`;
  fs.writeFileSync(path.join(work, 'dawn.ans'), Buffer.from(art, 'latin1'));
  await (await page.$('input[name=menu]')).uploadFile(path.join(work, 'dawn.ans'));
  await waitForReport(page, text => text.includes('dawn.ans: has 40 rows: rows 1 to 25 are taken'),
                      'the rows told');
  await waitUntil(async () => (await previewRows(page))[0]?.startsWith('line 1 of the picture'),
                  'the picture in the preview');
  await page.type('input[name=menu-row]', '16');
  await waitUntil(async () => (await previewRows(page))[0]?.startsWith('line 16 of the picture'),
                  'the picture from row 16');
  await waitUntil(() => offered(page), 'the downloads');
  const ans = Buffer.from(await page.$eval('#source-menu-ans', link =>
      fetch(link.href).then(answer => answer.arrayBuffer()).then(bytes => Array.from(new Uint8Array(bytes)))));
  assert.ok(ans.includes(Buffer.from('line 16 of the picture')), 'the rows chosen');
  const sauce = ans.subarray(ans.length - 128).toString('latin1');
  assert.ok(sauce.startsWith('SAUCE00Dawn '), sauce);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a text too large for one viewer makes a book: its parts lead on, each target has all of them', async () => {
  const lines = Array.from({length: 5000}, (_, i) => `line ${i}`).join('\n') + '\n';
  const text = path.join(work, 'book.txt');
  fs.writeFileSync(text, 'The Long Book\n\n' + lines);
  const page = await openDocpack();
  const downloading = await downloadsInto(page, path.join(work, 'book-downloads'));
  await (await page.$('input[type=file]')).uploadFile(text);
  await waitForReport(page, said => said.includes('--split makes a viewer of each part'), 'the split offered');
  await page.click('input[name=split]');
  await page.type('#export-name', 'NOTES.TXT');
  const said = await waitForReport(page, said => /\n {2}viewers +2,/.test(said), 'the book of two');
  const check = linuxDocpack(['--check', '--split', '--export-name=NOTES.TXT', 'book.txt']);
  assert.equal(said, (check.stderr.toString() + check.stdout.toString()).trimEnd());
  await waitUntil(() => offered(page), 'the downloads');
  await waitUntil(async () => (await previewRows(page)).some(row => row.includes('(1 of 2)')),
                  'the first part in the preview');
  // Each target's download holds every part, as the command line's archive does; each part
  // alone is the command line's part.
  const linux = path.join(work, 'book-linux');
  fs.mkdirSync(linux, {recursive: true});
  const wanted = [
    ['#downloads button[data-target="windows"]', 'book.zip', ['--target=windows', '-o', 'book.zip']],
    ['#downloads button[data-target="web"]', 'book.html.zip', ['--target=web', '-o', 'book.html.zip']],
    ['#downloads button[data-target="linux-x86_64"]', 'book.tar.gz', ['--target=linux-x86_64', '-o', 'book.tar.gz']],
    ['#parts li:nth-child(2) button[data-target="web"]', 'book-2.html', ['--target=web', '-o', 'book.html']],
    ['#parts li:nth-child(1) button[data-target="windows"]', 'book-1.exe', ['--target=windows', '-o', 'book.exe']],
    ['#parts li:nth-child(2) button[data-target="linux-x86_64"]', 'book-2.tar.gz',
     ['--target=linux-x86_64', '-o', 'book.tar.gz', '--part=2']],
    ['#parts li:nth-child(1) button[data-target="linux-arm64"]', 'book-arm64-1.tar.gz',
     ['--target=linux-arm64', '-o', 'book-arm64.tar.gz', '--part=1']],
  ];
  for (const [button, name, args] of wanted) {
    await page.click(button);
    const file = await downloading.downloaded(name);
    const target = args[0].slice('--target='.length);
    const made = spawnSync(path.resolve(DOCPACK), ['--split', '--export-name=NOTES.TXT', `--base=${bases[target]}`,
                                                    args[0], '-o', path.join(linux, args[2]), ...args.slice(3),
                                                    path.join(work, 'book.txt')]);
    assert.equal(made.status, 0, made.stderr.toString());
    assert.ok(fs.readFileSync(file).equals(fs.readFileSync(path.join(linux, name))), `${name} differs`);
  }
  await downloading.stop();
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('any file name is a text\'s name: "-", the page\'s own working names, a viewer\'s', async () => {
  const page = await openDocpack();
  for (const name of ['-', 'preview.html', 'notes']) {
    const folder = fs.mkdtempSync(path.join(work, 'named-'));
    fs.writeFileSync(path.join(folder, name), `Named ${name.length}\n\nA text.\n`);
    await (await page.$('input[type=file]')).uploadFile(path.join(folder, name));
    await waitForReport(page, text => text.includes(`title         Named ${name.length}`), `the text named ${name}`);
    await waitUntil(() => offered(page), `the downloads for ${name}`);
    assert.ok(!(await report(page)).includes('Input:'), 'no standard input');
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a file dropped on the page is the text; one too large is told how large it is', async () => {
  const page = await openDocpack();
  const text = 'Large\n\n' + 'a line of some words to fill the text with\n'.repeat(3000);
  fs.writeFileSync(path.join(work, 'large.txt'), text);
  await page.evaluate(text => {
    const dropped = new DataTransfer();
    dropped.items.add(new File([text], 'large.txt', {type: 'text/plain'}));
    document.querySelector('main').dispatchEvent(new DragEvent('drop', {dataTransfer: dropped, bubbles: true,
                                                                        cancelable: true}));
  }, text);
  const check = linuxDocpack(['--check', 'large.txt']);
  assert.equal(check.status, 1);
  const said = await waitForReport(page, text => text.startsWith('large.txt') || text.startsWith('docpack'),
                                   'the report on the large text');
  assert.equal(said, (check.stderr.toString() + check.stdout.toString()).trimEnd());
  assert.equal(await offered(page), false);
  await page.close();
});

test('a text in another script gets its code page, and the author\'s words are the viewer\'s', async () => {
  const text = path.join(work, 'polish.txt');
  fs.copyFileSync(path.join(here, '..', 'languages', 'polish.txt'), text);
  const words = path.join(work, 'words.txt');
  fs.writeFileSync(words, 'read-choice 22 "Czytaj tutaj"\nsave-choice 22 "Zapisz jako ASCII.DOX"\n');
  const page = await openDocpack();
  await (await page.$('input[type=file]#text-file')).uploadFile(text);
  await waitForReport(page, text => text.includes('code page     852 (Central Europe)'), 'the code page chosen');
  await (await page.$('input[type=file]#words')).uploadFile(words);
  await waitUntil(async () => (await previewRows(page)).some(row => row.includes('Czytaj tutaj')),
                  'the preview with the author\'s words');
  await waitUntil(() => page.$eval('#source-words', link => link.hasAttribute('href')),
                  'the words source offered');
  await page.select('#codepage', '437');
  await waitForReport(page, text => text.includes('code page     437 (United States), as --codepage gives it') &&
                                    text.includes("replaced U+0142 '\u0142' with 'l'"),
                      'the stand-ins of code page 437');
  const check = linuxDocpack(['--check', '--words-from=words.txt', '--codepage=437', '--', 'polish.txt']);
  assert.equal(await report(page), (check.stderr.toString() + check.stdout.toString()).trimEnd());
  await page.close();
});
