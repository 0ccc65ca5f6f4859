// What the page tests share: headless Chromium (or Firefox, where DOCVIEWER_BROWSER=firefox)
// through puppeteer-core, with a profile of its own that goes when the tests end, and the
// reason given (exit status 77, skipped) where something a test needs is not there.
//
// Chromium is looked for on PATH, or named by DOCVIEWER_CHROMIUM; Firefox as firefox-esr or
// firefox, or named by DOCVIEWER_FIREFOX.

import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before} from 'node:test';

export function skip(reason) {
  console.log(`skipped: ${reason}`);
  process.exit(77);
}

function onPath(name) {
  const found = spawnSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'});
  return found.status === 0 ? found.stdout.trim() : null;
}

// How long a test waits for a state before it fails: generous, for a loaded machine; a state
// that comes ends the wait at once.
export const patience = 30000;

export const inFirefox = process.env.DOCVIEWER_BROWSER === 'firefox';
const chromium = process.env.DOCVIEWER_CHROMIUM || onPath('chromium');
const firefox = process.env.DOCVIEWER_FIREFOX || onPath('firefox-esr') || onPath('firefox');
if (!inFirefox && !chromium) skip('no chromium on PATH (tools/install-deps test installs it)');
if (inFirefox && !firefox) skip('no firefox-esr on PATH (tools/install-deps test installs it)');
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  skip('no puppeteer-core: run npm ci in tests/web (make test does)');
}

// A headless Firefox on the profile folder given, which also takes its downloads, unasked;
// prefs as a reader's own settings (colours of their own, less motion), which Firefox does not
// emulate per page.
export function launchFirefox(folder, prefs = {}) {
  return puppeteer.launch({
    browser: 'firefox', executablePath: firefox, headless: true, userDataDir: folder,
    env: {...process.env, TMPDIR: folder},
    extraPrefsFirefox: {'browser.download.dir': path.join(folder, 'downloads'),
                        'browser.download.folderList': 2, 'browser.download.useDownloadDir': true,
                        'media.volume_scale': '0.0', ...prefs}});
}

// The browser of the test file, there from before its first test to after its last.
export const chrome = {browser: null};  // Chromium's, or Firefox's
let profile, shortLink;
before(async () => {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--disable-quic',
                '--disable-dev-shm-usage', '--mute-audio'];
  profile = fs.mkdtempSync(path.join(os.tmpdir(), inFirefox ? 'docviewer-firefox-' : 'docviewer-chromium-'));
  if (inFirefox) {
    chrome.browser = await launchFirefox(profile);
    return;
  }
  // Its temporary files (the sound system's, where a page beeps) go into its profile, which
  // goes with it. Its own socket goes there too, as TMPDIR/org.chromium.Chromium.XXXXXX/
  // SingletonSocket, within a socket path's 108 bytes: where the profile lies deeper than that
  // leaves room for (a CI runner's long TMPDIR), TMPDIR is a short link to it.
  let temporary = profile;
  if (profile.length > 60) {
    temporary = fs.mkdtempSync('/tmp/dvc-');
    fs.rmdirSync(temporary);
    fs.symlinkSync(profile, temporary);
    shortLink = temporary;
  }
  const launch = extra => puppeteer.launch({executablePath: chromium, args: [...args, ...extra],
                                            userDataDir: profile,
                                            env: {...process.env, TMPDIR: temporary}});
  // Chromium will not start as root with its sandbox; readers are not root.
  if (process.getuid?.() === 0) {
    chrome.browser = await launch(['--no-sandbox']);
    return;
  }
  try {
    chrome.browser = await launch([]);
  } catch (error) {
    // The sandbox needs user namespaces, which a chroot or a locked-down machine refuses. The
    // page under test is the project's own, opened from disk: without the sandbox it is still
    // the same test.
    if (!/No usable sandbox/.test(error.message)) throw error;
    console.log('note: this machine refuses Chromium its sandbox (no user namespaces): running without it');
    chrome.browser = await launch(['--no-sandbox']);
  }
});
after(async () => {
  await chrome.browser?.close();
  if (profile) fs.rmSync(profile, {recursive: true, force: true});
  if (shortLink) fs.rmSync(shortLink, {force: true});
});

// Waits until check() gives something true, and gives it; fails saying what never came.
export async function waitUntil(check, what) {
  for (const deadline = Date.now() + patience; ;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what} never came`);
    await new Promise(resolve => setTimeout(resolve, 25));
  }
}

// The page's downloads into folder: downloaded(name) waits for the file to be there whole and
// gives its path; stop() gives downloads back to the browser's own rule (they are the
// browser's, not the page's: later tests' downloads must not come here).
export async function downloadsInto(page, folder) {
  if (inFirefox) return {downloaded: () => { throw new Error('downloads are counted in Chromium'); }, stop: () => {}};
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
  return {
    downloaded: name => waitUntil(() => {
      const file = path.join(folder, name);
      return fs.existsSync(file) && !fs.existsSync(file + '.crdownload') && file;
    }, `the download of ${name}`),
    stop: () => session.send('Browser.setDownloadBehavior', {behavior: 'deny'}),
  };
}
