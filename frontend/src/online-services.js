// The online services: which registry keys are set, whether OpenAlex's allowance is used up,
// the settings pane that saves and removes the keys, and the note views show while the
// allowance is spent.
import { html } from './html.js';
import { icon } from './icons.js';
import { OUTSIDE_LINKS } from './outside-links.js';
import { elementOf } from './results-blocks.js';

const POLL_MS = 60_000;

const link = (href, text) => html`<a href="${href}" target="_blank" rel="noopener noreferrer">${text}</a>`;

const SERVICES = [
  {
    id: 'openalex', name: 'OpenAlex', optional: false, usedFor: 'Authors, References, Similar publications',
    without: 'A free daily allowance per computer — about ten manuscripts a day.', with: 'Ten times the daily allowance.',
    steps: () => [
      html`Create a free account at ${link(OUTSIDE_LINKS.openalexAccount, 'openalex.org')} — an email address is enough.`,
      'In your account’s Settings, copy your API key.',
      'Paste it below and choose Save.',
    ],
  },
  {
    id: 'semanticScholar', name: 'Semantic Scholar', optional: true, usedFor: 'Authors, Similar publications',
    without: 'Not asked; the other services still answer.', with: 'Semantic Scholar is added to the searches.',
    steps: () => [
      html`Apply on ${link(OUTSIDE_LINKS.semanticScholarKeyForm, 'Semantic Scholar’s API key form')}. The key comes by email, usually within a few days.`,
      'Paste it below and choose Save.',
    ],
  },
];

const LEAD = 'Authors, References and Similar publications look things up in public registries. Crossref, ORCID and PubMed need nothing from you. Two services ration their use; a free key of your own gives you more.';

// The instant as two-digit hour and minute, or '' when it cannot be shown.
function spentTime(seconds) {
  try {
    const text = new Date(Number(seconds) * 1000).toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit' });
    return /\d/.test(text) ? text : '';
  } catch {
    return '';
  }
}

export function createOnlineServices({ core, schedule = setInterval, doc = globalThis.document } = {}) {
  const state = { keys: { openalex: false, semanticScholar: false }, openalexSpentUntil: null };
  let openSettingsFn = null;

  function merge(answer) {
    if (answer?.keys && typeof answer.keys === 'object') {
      for (const s of SERVICES) state.keys[s.id] = Boolean(answer.keys[s.id]);
    }
    if (answer && 'openalexSpentUntil' in answer) {
      const until = Number(answer.openalexSpentUntil);
      state.openalexSpentUntil = answer.openalexSpentUntil !== null && Number.isFinite(until) ? until : null;
    }
  }

  async function refresh() {
    try {
      merge(await core.onlineServices());
    } catch {
      // the state keeps its last value
    }
    return state;
  }

  function card(s, redraw) {
    const set = state.keys[s.id];
    const el = elementOf(html`<section class="svc-card" data-service="${s.id}">
<header class="svc-head"><h4 class="svc-name">${s.name}</h4>${s.optional ? html`<span class="pill svc-optional">Optional</span>` : ''}
<span class="svc-state ${set ? 'is-set' : ''}">${set ? html`${icon('check2')} Your key` : 'No key'}</span></header>
<div class="svc-body">
<dl class="svc-facts"><dt>Used for</dt><dd>${s.usedFor}</dd><dt>Without a key</dt><dd>${s.without}</dd><dt>With a key</dt><dd>${s.with}</dd></dl>
<div class="svc-how"><h5 class="svc-steps-title">${set ? 'To use another key' : 'Get a free key'}</h5>
<ol class="svc-steps">${s.steps().map((step) => html`<li>${step}</li>`)}</ol>
<form class="svc-form" autocomplete="off"><label class="svc-label" for="svc-key-${s.id}">${s.name} API key</label>
<input class="field svc-key" id="svc-key-${s.id}" type="password" autocomplete="off" autocapitalize="off" spellcheck="false"
 placeholder="${set ? 'Key saved — paste a new one to replace it' : `Paste your ${s.name} key`}">
<div class="svc-buttons"><button type="submit" class="btn btn-sm svc-save">Save</button>${set ? html`<button type="button" class="btn-ghost btn-sm svc-remove">Remove</button>` : ''}</div>
<p class="svc-status" role="status" aria-live="polite"></p></form></div></div></section>`);
    const field = el.querySelector('.svc-key');
    const status = el.querySelector('.svc-status');
    async function send(key) {
      field.value = '';
      try {
        merge({ keys: await core.saveApiKey(s.id, key) });
        if (s.id === 'openalex' && key !== '') state.openalexSpentUntil = null;
        redraw();
      } catch (error) {
        status.textContent = `Not saved: ${String(error?.message ?? error)}`;
      }
    }
    el.querySelector('.svc-form').addEventListener('submit', (event) => {
      event.preventDefault();
      const key = field.value.trim();
      if (key === '') {
        status.textContent = 'Paste the key first.';
        return;
      }
      send(key);
    });
    el.querySelector('.svc-remove')?.addEventListener('click', () => send(''));
    return el;
  }

  function pane() {
    const root = elementOf(html`<div class="svc-pane"></div>`);
    const draw = () => {
      root.replaceChildren(elementOf(html`<p class="svc-lead">${LEAD}</p>`), ...SERVICES.map((s) => card(s, draw)));
    };
    draw();
    return root;
  }

  function allowanceNote(prefix) {
    if (state.openalexSpentUntil === null) return null;
    const time = spentTime(state.openalexSpentUntil);
    if (!time) return null;
    const keyed = state.keys.openalex;
    const note = elementOf(html`<p class="svc-allowance">${icon('hourglass')}<span>${prefix}: OpenAlex’s ${keyed ? 'allowance for your key' : 'free daily allowance for this computer'} is used up until ${time}.${keyed ? '' : ' A free key of your own gives ten times as much.'}</span>${keyed ? '' : html` <button type="button" class="btn-ghost btn-sm svc-add-key">Add a free key</button>`}</p>`);
    note.querySelector('.svc-add-key')?.addEventListener('click', () => openSettingsFn?.());
    return note;
  }

  refresh();
  schedule(refresh, POLL_MS);
  doc?.addEventListener?.('visibilitychange', () => {
    if (doc.visibilityState === 'visible') refresh();
  });

  return {
    refresh,
    pane,
    get state() {
      return state;
    },
    allowanceNote,
    onOpenSettings(fn) {
      openSettingsFn = fn;
    },
    openSettings: () => openSettingsFn?.(),
  };
}
