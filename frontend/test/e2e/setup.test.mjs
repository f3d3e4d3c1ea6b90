// The engine set-up as the page shows it: the mock core's simulated first run, and status
// sequences from a stand-in shell bridge on the page's own clock.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shellPagesSuite } from '../support/shell-page.mjs';

const suite = shellPagesSuite();
const wait = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 20000 });

test('firstRun=error shows Stopped at, and Try again goes on to ready and the welcome card', async () => {
  const page = await suite.pages.open({ query: '&firstRun=error&firstRunSecs=2&ram=8', ready: false });
  assert.equal(await page.evaluate(() => window.__vtShell.core.isMock), false);
  await wait(page, () => document.querySelector('#setupTasks [data-state="stopped"]'));
  const stopped = await page.evaluate(() => ({
    line: document.querySelector('#setupTasks [data-state="stopped"] .ss-line').textContent,
    bar: document.querySelector('#setupTasks [data-state="stopped"] .ss-bar > span').style.width,
    error: document.getElementById('setupError').hidden,
    text: document.getElementById('setupErrorText').textContent,
    raw: document.getElementById('setupErrorText').title,
    pick: [document.getElementById('pickBtn').disabled, document.getElementById('pickBtn').title],
    settingUp: document.body.classList.contains('is-setting-up'),
    inert: document.querySelector('.lib-side').inert && document.getElementById('libTable').inert,
    splash: document.getElementById('splash').hidden || document.getElementById('splash').classList.contains('is-hiding'),
    licence: [...document.querySelectorAll('#setupTasks .ss-note a')].map((a) => a.textContent),
  }));
  assert.deepEqual(stopped, {
    line: 'Stopped at 4.3 GB of 9.4 GB',
    bar: '46%',
    error: false,
    text: 'The download stopped. Check the internet connection, then try again — it picks up where it stopped.',
    raw: 'the connection to the model server was lost (the download resumes where it stopped)',
    pick: [true, 'Available as soon as setup has finished'],
    settingUp: true,
    inert: true,
    splash: true,
    licence: ['Apache License 2.0', 'MIT License'],
  });
  await page.click('#setupRetry');
  assert.equal(await page.evaluate(() => document.getElementById('setupError').hidden), true);
  await wait(page, () => window.__vtShell.views.setup.isReady());
  await wait(page, () => document.getElementById('setupCard').hidden);
  const welcome = await page.evaluate(() => ({
    shown: !document.getElementById('welcomeCard').hidden,
    body: [...document.body.classList].filter((c) => c.startsWith('is-')),
    ram: document.getElementById('welcomeRam').innerHTML,
    pick: document.getElementById('pickBtn').disabled,
  }));
  assert.deepEqual(welcome, {
    shown: true,
    body: ['is-welcome'],
    ram: '<b>This computer has 8 GB of memory.</b> The AI model needs about 8 GB while it works, so checks will be slow and other apps may stall; close them first. Vantorel is made for 16 GB or more.',
    pick: false,
  });
  await page.click('#welcomeDismiss');
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('vantorel.welcomed'), document.getElementById('welcomeCard').hidden,
    document.body.classList.contains('is-welcome')]), ['1', true, false]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

// A stand-in bridge whose engine status the test sets (window.__status); it counts the calls.
function statusBridge() {
  window.__calls = {};
  window.__status = { stage: 3, modelTotal: 0, modelReady: false, ollama: false, parser: 148 };
  const answers = { library_load_all: [] };
  window.vtBridge = {
    invoke: async (command) => {
      window.__calls[command] = (window.__calls[command] ?? 0) + 1;
      return command === 'engine_status' ? structuredClone(window.__status) : answers[command] ?? null;
    },
    listen: async () => () => {},
    unlisten() {},
    Channel: class {},
    setWindowSize: async () => {},
    setWindowPosition: async () => {},
  };
}

// The page's clock stands still from before it loads; the test moves it.
async function pausedClock(page) {
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
}

const splashState = (page) => page.evaluate(() => {
  const splash = document.getElementById('splash');
  return splash.hidden ? 'hidden' : splash.classList.contains('is-hiding') ? 'hiding' : 'shown';
});

test('while the server starts with nothing to download neither card nor splash moves; ready ends the polling for good', async () => {
  const page = await suite.pages.open({ init: statusBridge, ready: false, prepare: pausedClock });
  await page.clock.runFor(3000);
  assert.deepEqual(await page.evaluate(() => ({
    card: document.getElementById('setupCard').hidden,
    settingUp: document.body.classList.contains('is-setting-up'),
    ready: window.__vtShell.views.setup.isReady(),
  })), { card: true, settingUp: false, ready: false });
  assert.equal(await splashState(page), 'shown');
  await page.evaluate(() => { window.__status = { ...window.__status, ollama: true, modelReady: true }; });
  // the next poll finds it ready within 800 ms; the splash then fades for 480 ms
  let waited = 0;
  while (await splashState(page) === 'shown' && waited < 800) {
    await page.clock.runFor(10);
    waited += 10;
  }
  assert.equal(await splashState(page), 'hiding');
  await page.clock.runFor(460);
  assert.equal(await splashState(page), 'hiding');
  await page.clock.runFor(20);
  assert.equal(await splashState(page), 'hidden');
  const asked = await page.evaluate(() => window.__calls.engine_status);
  await page.clock.runFor(10_000);
  assert.deepEqual(await page.evaluate(() => ({
    asked: window.__calls.engine_status,
    warmed: window.__calls.warm_model,
    welcome: document.getElementById('welcomeCard').hidden,
  })), { asked, warmed: 1, welcome: true });
  await page.close();
});

test('the splash stays 1500 ms even when the engine is ready at once, and its bar still moves under reduced motion', async () => {
  const page = await suite.pages.open({
    init: statusBridge,
    ready: false,
    prepare: async (p) => {
      await p.emulateMedia({ reducedMotion: 'reduce' });
      await pausedClock(p);
    },
  });
  await page.evaluate(() => { window.__status = { ...window.__status, ollama: true, modelReady: true }; });
  await page.clock.runFor(1400);
  assert.equal(await splashState(page), 'shown');
  assert.deepEqual(await page.evaluate(() => {
    const bar = getComputedStyle(document.querySelector('.splash-bar > span'));
    return [bar.animationName, bar.animationDuration];
  }), ['vt-splash-slide', '2.2s']);
  await page.clock.runFor(1000);
  assert.notEqual(await splashState(page), 'shown');
  await page.close();
});

test('a download in progress: the set-up card follows it with the time left, the card leaves over 280 ms', async () => {
  const page = await suite.pages.open({ init: statusBridge, ready: false, prepare: pausedClock });
  const total = 9_380_000_000;
  for (const done of [1e9, 2e9]) {
    await page.evaluate(([d, t]) => { window.__status = { stage: 3, ollama: true, modelReady: false, modelDone: d, modelTotal: t, parser: 148 }; }, [done, total]);
    await page.clock.runFor(800);
  }
  assert.equal(await page.evaluate(() => document.querySelector('#setupTasks [data-state="run"] .ss-line').textContent),
    '2.0 GB of 9.4 GB · less than a minute left');
  assert.equal(await page.evaluate(() => document.body.classList.contains('is-setting-up')), true);
  await page.evaluate(() => { window.__status = { ...window.__status, modelDone: window.__status.modelTotal, modelReady: true }; });
  await page.clock.runFor(800);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('setupCard').classList.contains('is-leaving'), document.getElementById('setupCard').hidden]), [true, false]);
  await page.clock.runFor(280);
  assert.deepEqual(await page.evaluate(() => ({
    card: document.getElementById('setupCard').hidden,
    welcome: document.getElementById('welcomeCard').hidden,
    body: document.body.classList.contains('is-setting-up'),
  })), { card: true, welcome: false, body: false });
  await page.close();
});
