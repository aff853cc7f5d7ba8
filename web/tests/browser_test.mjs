// The browser build played as a phone plays it: headless Chromium at 390×844 with touch loads
// the page from kolvant-server on loopback, taps into a run in each mode, reaches the results,
// and after a reload finds the same player. Then the bot plays until a run scores and the best
// is still there after a reload; and on the server that served the page, a guest's scored run
// reaches the server's board.
//   node browser_test.mjs KOLVANT_SERVER PAGE_DIR
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './cdp.mjs';

const [serverBinary, pageDir] = process.argv.slice(2);
if (!serverBinary || !pageDir) {
  console.error('usage: node browser_test.mjs KOLVANT_SERVER PAGE_DIR');
  process.exit(2);
}

const settings = JSON.parse(readFileSync(new URL('../../config/kolvant.json', import.meta.url)));
const W = 390, H = 844;
// Where the menu's and the results' buttons are, as fractions of the canvas.
const at = {
  normal: [0.5, 0.722], color: [0.5, 0.837], menu: [0.5, 0.656], left: [0.25, 0.7],
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const results = [];
function check(name, ok, detail = '') {
  results.push(ok);
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${detail ? ' (' + detail + ')' : ''}`);
}

function startServer(work) {
  const db = `sqlite:${join(work, 'server.db')}`;
  // The remote configuration the online game fetches, as an operator publishes it.
  const published = spawnSync(serverBinary, ['publish', new URL('../../config/remote_config.template.json',
    import.meta.url).pathname, '--db', db], { encoding: 'utf8' });
  if (published.status !== 0) throw new Error(`publishing the configuration failed: ${published.stderr}`);
  return new Promise((resolve, reject) => {
    const child = spawn(serverBinary, ['--db', db, '--listen', '127.0.0.1:0', '--signing-key',
      join(work, 'server.key'), '--hash-cost', 'minimum', '--static', pageDir],
    { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.log = '';
    child.stderr.on('data', (d) => { child.log = (child.log + d).slice(-200000); });
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/[^\s]+)/.exec(out);
      if (m) resolve({ child, url: m[1] });
    });
    child.on('exit', (code) => reject(new Error(`kolvant-server exited (${code})`)));
  });
}

// The bot's runs until one scores; its best score.
async function botScores(page, seconds) {
  const s = await page.waitFor(`(() => { const s = JSON.parse(UTF8ToString(Module._kolvant_web_stats()));
    return s.scores.some((v) => v > 0) && s; })()`, seconds, 'a run of the bot that scores');
  return Math.max(...s.scores);
}

// The server's board as another player reads it.
async function boardScores(url, board) {
  const guest = await (await fetch(`${url}/v1/auth/guest`, { method: 'POST' })).json();
  const token = guest.accessToken ?? guest.token ?? guest.idToken;
  const r = await fetch(`${url}/v1/boards/${board}/entries?take=10`,
    { headers: { Authorization: `Bearer ${token}` } });
  if (!r.ok) throw new Error(`the board answered ${r.status}: ${await r.text()}`);
  return (await r.json()).entries.map((e) => e.score);
}

const stats = (page) => page.evaluate('JSON.parse(UTF8ToString(Module._kolvant_web_stats()))');
// The player's name as the preferences store on IndexedDB's folder holds it.
const storedName = (page) => page.evaluate(`(() => {
  const dir = '/kolvant/data', latin1 = new TextDecoder('latin1');
  let text = '';
  for (const f of FS.readdir(dir)) if (f.startsWith('prefs.db')) text += latin1.decode(FS.readFile(dir + '/' + f));
  const m = /Player_[0-9]+/.exec(text);
  return m ? m[0] : '';
})()`);

async function tapAt(page, [fx, fy]) {
  const r = await page.evaluate(`(() => { const b = Module.canvas.getBoundingClientRect();
    return [b.left, b.top, b.width, b.height]; })()`);
  await page.tap(r[0] + fx * r[2], r[1] + fy * r[3]);
}

async function load(page, url) {
  const start = Date.now();
  await page.send('Page.navigate', { url });
  await page.waitFor('window.Module && Module.kolvantFrames > 0', 120, 'the first frame');
  return Date.now() - start;
}

// From the menu into a run of `mode`, one jump, then the fall to the results.
async function playRun(page, mode, runsBefore) {
  await tapAt(page, at[mode]);
  await sleep(1500);
  const f0 = await page.evaluate('Module.kolvantFrames'), t0 = Date.now();
  await tapAt(page, at.left);
  await page.waitFor(`JSON.parse(UTF8ToString(Module._kolvant_web_stats())).runs > ${runsBefore}`,
    180, `the results of the ${mode} run`);
  const fps = ((await page.evaluate('Module.kolvantFrames')) - f0) / ((Date.now() - t0) / 1000);
  return fps;
}

const work = mkdtempSync(join(tmpdir(), 'kolvant-web-test-'));
let server, browser, page;
try {
  server = await startServer(work);
  browser = await Browser.launch();
  page = await browser.newPage();
  await page.send('Runtime.enable');
  await page.send('Emulation.setDeviceMetricsOverride', { width: W, height: H, deviceScaleFactor: 2, mobile: true });
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });

  const firstFrameMs = await load(page, server.url + '/');
  const canvas = await page.evaluate('[Module.canvas.width, Module.canvas.height]');
  check('the canvas fills the phone screen at the device pixel ratio', canvas[0] === 2 * W && canvas[1] === 2 * H,
    `canvas ${canvas.join('×')}`);
  await sleep(2000);  // the menu's entrance
  const name = await storedName(page);
  check('a new player is kept in the data folder', name !== '', name);

  const audioBefore = await page.evaluate('Module.kolvantAudioStates()');
  const normalFps = await playRun(page, 'normal', 0);
  const audioAfter = await page.evaluate('Module.kolvantAudioStates()');
  check('the sound starts with the first tap', audioBefore.length > 0 && audioBefore.includes('suspended') &&
    audioAfter.every((state) => state === 'running'), `${audioBefore} then ${audioAfter}`);
  let s = await stats(page);
  check('a normal run reaches its results', s.runs === 1 && s.deaths >= 1, JSON.stringify(s));
  await sleep(1500);
  await tapAt(page, at.menu);
  await sleep(2500);
  const colorFps = await playRun(page, 'color', 1);
  s = await stats(page);
  check('a color run from the menu reaches its results', s.runs === 2, JSON.stringify(s));
  await page.waitFor('Module.kolvantSaved()', 30, 'the saves on IndexedDB');

  await load(page, server.url + '/');
  await sleep(1500);
  const again = await storedName(page);
  check('after a reload the same player is back', again === name, `${name} then ${again}`);
  s = await stats(page);
  check('the reloaded page is a new session', s.runs === 0, JSON.stringify(s));

  // The bot plays (the page's address asks for it) until a run scores; the best outlives a
  // reload.
  await load(page, server.url + '/?autoplay');
  const botBest = await botScores(page, 300);
  await page.waitFor(`JSON.parse(UTF8ToString(Module._kolvant_web_stats())).best?.normal >= ${botBest}`, 30,
    'the best score stored');
  await page.waitFor('Module.kolvantSaved()', 30, 'the saves on IndexedDB');
  const keptBest = (await stats(page)).best.normal;
  await load(page, server.url + '/');
  const reloadedBest = await page.waitFor(
    `JSON.parse(UTF8ToString(Module._kolvant_web_stats())).best?.normal`, 30, 'the best score after a reload')
    .catch(() => 0);
  check('a scored run is the best after a reload', botBest > 0 && keptBest >= botBest && reloadedBest === keptBest,
    `scored ${botBest}, kept ${keptBest}, after the reload ${reloadedBest}`);

  // Online on the server that served the page, as a new player (a kept best that a run does
  // not beat is not sent again): a guest's scored run reaches its board.
  await page.send('Page.navigate', { url: 'about:blank' });
  await sleep(500);
  await page.send('Storage.clearDataForOrigin', { origin: server.url, storageTypes: 'indexeddb' });
  await load(page, server.url + '/?online&autoplay');
  await botScores(page, 300);
  const board = settings.leaderboards.normalPublicKey;
  let onBoard = [], onlineBest = 0;
  for (const until = Date.now() + 30000; Date.now() < until; await sleep(500)) {
    onlineBest = (await stats(page)).best?.normal ?? 0;
    onBoard = await boardScores(server.url, board);
    if (onlineBest > 0 && onBoard.includes(onlineBest)) break;
  }
  const reached = onlineBest > 0 && onBoard.includes(onlineBest);
  check('a guest\'s scored run reaches the server\'s board', reached,
    `scored ${onlineBest}, the board holds ${JSON.stringify(onBoard)}` + (reached ? '' : '; the server saw: ' +
      server.child.log.split('\n').filter((l) => /\/v1\/(boards|auth)/.test(l)).slice(-6).join(' | ')));

  const errors = page.console.filter((l) => /exception|abort|\[error\]/i.test(l));
  check('nothing failed on the page', errors.length === 0, errors.slice(0, 3).join(' | '));
  console.log(`first frame after ${firstFrameMs} ms; frames per second in play: normal ${normalFps.toFixed(1)}, color ${colorFps.toFixed(1)}`);
} catch (e) {
  check('the browser test ran to its end', false, e.message);
  if (browser) console.error(browser.stderr.split('\n').filter((l) => /error/i.test(l) && !/dbus/.test(l)).slice(-10).join('\n'));
} finally {
  // What the page showed at the end, passed or not.
  if (page && process.env.KOLVANT_WEB_SHOT)
    writeFileSync(process.env.KOLVANT_WEB_SHOT, await page.screenshot().catch(() => Buffer.alloc(0)));
  if (page && results.some((ok) => !ok)) console.log(`the page's last words: ${page.console.slice(-8).join(' | ')}`);
  if (browser) await browser.close();
  if (server) server.child.kill();
  rmSync(work, { recursive: true, force: true });
}
const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
