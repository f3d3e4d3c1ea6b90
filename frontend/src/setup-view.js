// The one-time engine set-up as the user sees it: the start-up splash, the set-up card with the
// progress of the model download, and once per machine the welcome card. It polls the engine's
// status until the model server is up and the models are ready, and then never again.
import { html, setHtml } from './html.js';
import { prefersReducedMotion } from './motion.js';
import { browserStorage } from './storage.js';

export const WELCOMED_KEY = 'vantorel.welcomed';
const POLL_MS = 800;
const SPLASH_MIN_MS = 1500;
const SPLASH_FADE_MS = 480;
const CARD_LEAVE_MS = 280;
const PICK_WAIT_TIP = 'Available as soon as setup has finished';
const STOPPED_TEXT = 'The download stopped. Check the internet connection, then try again — it picks up where it stopped.';
const FAILED_TEXT = 'Setup could not finish. Try again; if it keeps failing, restart Vantorel.';
const MODELS_SUB = 'Gemma 4 and GLM-OCR (tables) · about 9.4 GB · downloaded once';
const LICENCES = [
  ['Apache License 2.0', 'https://www.apache.org/licenses/LICENSE-2.0'],
  ['MIT License', 'https://opensource.org/license/mit'],
];

export const isReadyStatus = (status) => Boolean(status?.ollama && status?.modelReady);
const known = (n) => typeof n === 'number' && n > 0;
export const needsSetup = (status) => status?.stage === 1 || (known(status?.modelTotal) && !status?.modelReady);

// "{x} GB" with one decimal from 10^9 bytes on, else whole megabytes.
export function formatBytes(bytes) {
  const n = Math.max(0, Number(bytes) || 0);
  return n >= 1e9 ? `${(n / 1e9).toFixed(1)} GB` : `${Math.round(n / 1e6)} MB`;
}

// The download's speed, smoothed over the samples it is given (time in ms, bytes done).
export function createSpeedEstimate() {
  let sample = null;
  let speed = null;
  return {
    // Answers the time-left text for done of total after this sample, or '' without an estimate.
    timeLeft(at, done, total) {
      if (sample && done > sample.done && at > sample.at) {
        const now = (done - sample.done) / ((at - sample.at) / 1000);
        speed = speed === null ? now : 0.8 * speed + 0.2 * now;
      }
      sample = { at, done };
      if (speed === null || !(speed > 0) || done >= total) return '';
      return timeLeftText((total - done) / speed);
    },
    reset() {
      sample = null;
      speed = null;
    },
  };
}

export function timeLeftText(seconds) {
  if (seconds < 60) return 'less than a minute left';
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `about ${minutes} min left`;
  return `about ${Math.round((minutes / 60) * 10) / 10} h left`;
}

const ofTotal = (done, total) => `${formatBytes(done)} of ${formatBytes(total)}`;

function engineStep(s) {
  const step = { label: 'Analysis engine', sub: s.stage === 1 ? 'downloading' : 'included with the app', state: 'wait' };
  if (s.stage > 2 || s.ollama) return { ...step, state: 'done' };
  if (s.stage === 1 || s.stage === 2) {
    if (s.stage === 1 && known(s.engineTotal)) {
      return { ...step, state: 'run', pct: s.engineDone / s.engineTotal, detail: ofTotal(s.engineDone, s.engineTotal) };
    }
    return { ...step, state: 'run', sub: 'preparing' };
  }
  return step;
}

function modelsStep(s, speed, at) {
  const step = { label: 'On-device AI models', sub: MODELS_SUB, state: 'wait', note: true };
  if (s.modelReady) return { ...step, state: 'done' };
  if (s.error && known(s.modelTotal)) {
    speed.reset();
    return { ...step, state: 'stopped', pct: s.modelDone / s.modelTotal, detail: `Stopped at ${ofTotal(s.modelDone, s.modelTotal)}` };
  }
  if (s.stage >= 3 && known(s.modelTotal)) {
    const left = speed.timeLeft(at, s.modelDone, s.modelTotal);
    const detail = ofTotal(s.modelDone, s.modelTotal) + (left ? ` · ${left}` : '');
    return { ...step, state: 'run', pct: s.modelDone / s.modelTotal, detail };
  }
  if (s.stage >= 3) return { ...step, state: 'run', sub: 'starting the download' };
  return step;
}

function readyStep(s) {
  const step = { label: 'Getting ready', sub: 'a few seconds', state: 'wait' };
  if (isReadyStatus(s)) return { ...step, state: 'done' };
  if (s.modelReady) return { ...step, state: 'run' };
  return step;
}

// The three steps of a status; speed: the estimate that follows the download across calls.
export function setupSteps(status, speed, at = Date.now()) {
  const s = status ?? {};
  return [engineStep(s), modelsStep(s, speed, at), readyStep(s)];
}

const licenceNote = () => html`Gemma 4 is provided by Google under the <a href="${LICENCES[0][1]}" target="_blank" rel="noopener">${LICENCES[0][0]}</a>; GLM-OCR by Zhipu AI under the <a href="${LICENCES[1][1]}" target="_blank" rel="noopener">${LICENCES[1][0]}</a>.`;

const STATE_CLASS = { done: 'is-done', run: 'is-running', wait: 'is-wait', stopped: 'is-stopped' };

function stepMarkup(step) {
  const line = step.state === 'done' ? 'Done' : step.detail || step.sub;
  const bar = (step.state === 'run' || step.state === 'stopped') && Number.isFinite(step.pct)
    ? html`<div class="ss-bar"><span style="width: ${(Math.min(1, Math.max(0, step.pct)) * 100).toFixed(1)}%"></span></div>`
    : '';
  const note = step.note && step.state !== 'done' ? html`<p class="ss-note">${licenceNote()}</p>` : '';
  return html`<li class="ss-step ${STATE_CLASS[step.state]}" data-state="${step.state}">
<span class="ss-ring" aria-hidden="true"></span>
<div class="ss-body"><div class="ss-label">${step.label}</div><div class="ss-line">${line}</div>${bar}${note}</div></li>`;
}

// The memory line of the welcome card, by the machine's memory in GB.
export function memoryText(ramGb) {
  const n = Number(ramGb);
  if (n < 16) return html`<b>This Mac has ${n} GB of memory.</b> The AI model needs about 8 GB while it works, so checks will be slow and other apps may stall; close them first. Vantorel is made for 16 GB or more.`;
  if (n < 24) return html`<b>The AI model uses about 8 GB of this Mac’s ${n} GB</b> while it works. Close other heavy apps before running the guideline checks or the chat, and they will run smoothly.`;
  return html`<b>This Mac has ${n} GB of memory</b> — plenty for the on-device AI model, even with other apps open.`;
}

export function createSetupView({
  els, core, onReaderVersion = () => {}, storage = browserStorage(), now = Date.now,
  reducedMotion = prefersReducedMotion, localize = (root) => root,
}) {
  const started = now();
  const speed = createSpeedEstimate();
  let ready = Boolean(core.isMock);
  let cardShown = false;
  let warmed = false;
  let splashGone = false;
  let lastStatus = null;
  const inertRegions = [document.querySelector('.lib-side'), document.querySelector('.lib-head'),
    els.libSelectBar, els.libTable, els.libEmpty].filter(Boolean);

  function setSettingUp(on) {
    document.body.classList.toggle('is-setting-up', on);
    for (const region of inertRegions) region.inert = on;
  }

  function setPickEnabled(on) {
    els.pickBtn.disabled = !on;
    if (on) els.pickBtn.removeAttribute('title');
    else els.pickBtn.title = PICK_WAIT_TIP;
  }

  function hideSplash() {
    if (splashGone || !els.splash) return;
    splashGone = true;
    const fade = () => {
      els.splash.classList.add('is-hiding');
      setTimeout(() => {
        els.splash.hidden = true;
      }, SPLASH_FADE_MS);
    };
    setTimeout(fade, Math.max(0, SPLASH_MIN_MS - (now() - started)));
  }

  function hideCard() {
    const card = els.setupCard;
    if (card.hidden) return;
    if (reducedMotion()) {
      card.hidden = true;
      return;
    }
    card.classList.add('is-leaving');
    setTimeout(() => {
      card.hidden = true;
      card.classList.remove('is-leaving');
    }, CARD_LEAVE_MS);
  }

  function dismissWelcome() {
    if (els.welcomeCard?.hidden !== false) return;
    els.welcomeCard.hidden = true;
    document.body.classList.remove('is-welcome');
    try {
      storage?.setItem(WELCOMED_KEY, '1');
    } catch {
      // the card shows again next time
    }
  }

  function showWelcome() {
    const card = els.welcomeCard;
    if (!card || welcomed()) return;
    if (els.welcomeRam && lastStatus && lastStatus.ramGb !== undefined && lastStatus.ramGb !== null) {
      setHtml(els.welcomeRam, memoryText(lastStatus.ramGb));
      localize(els.welcomeRam);
    }
    card.hidden = false;
    document.body.classList.add('is-welcome');
  }

  function welcomed() {
    try {
      return storage?.getItem(WELCOMED_KEY) === '1';
    } catch {
      return false;
    }
  }

  function becomeReady() {
    ready = true;
    setSettingUp(false);
    setPickEnabled(true);
    if (!warmed) {
      warmed = true;
      Promise.resolve().then(() => core.warmModel?.()).catch(() => {});
    }
    hideCard();
    if (cardShown) showWelcome();
    hideSplash();
  }

  function drawSetup(status) {
    hideSplash();
    els.setupCard.hidden = false;
    cardShown = true;
    setSettingUp(true);
    setHtml(els.setupTasks, html`${setupSteps(status, speed, now()).map(stepMarkup)}`);
    localize(els.setupTasks);
    const error = typeof status.error === 'string' && status.error !== '' ? status.error : '';
    els.setupError.hidden = !error;
    if (error) {
      els.setupErrorText.textContent = known(status.modelTotal) ? STOPPED_TEXT : FAILED_TEXT;
      els.setupErrorText.title = error;
    }
  }

  function apply(status) {
    lastStatus = status ?? {};
    onReaderVersion(lastStatus.parser);
    if (isReadyStatus(lastStatus)) becomeReady();
    else if (needsSetup(lastStatus)) drawSetup(lastStatus);
  }

  async function poll() {
    try {
      apply(await core.engineStatus());
    } catch {
      // asked again at the same pace
    }
    if (!ready) setTimeout(poll, POLL_MS);
  }

  els.setupRetry?.addEventListener('click', () => {
    els.setupError.hidden = true;
    Promise.resolve().then(() => core.setupRetry()).catch(() => {});
  });
  els.welcomePick?.addEventListener('click', () => els.file.click());
  els.welcomeDismiss?.addEventListener('click', dismissWelcome);
  els.file?.addEventListener('change', dismissWelcome);
  document.addEventListener('drop', dismissWelcome);

  if (core.isMock) {
    // The mock core is ready at once: no splash, no polling, but its reader version is known.
    setPickEnabled(true);
    Promise.resolve().then(() => core.engineStatus()).then((s) => onReaderVersion(s?.parser), () => {});
  } else {
    if (els.splash) els.splash.hidden = false;
    setPickEnabled(false);
    poll();
  }

  return { isReady: () => ready };
}
