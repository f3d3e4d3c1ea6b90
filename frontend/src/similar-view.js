// The Similar place: a search of OpenAlex, Semantic Scholar and PubMed for published work like
// the open manuscript, made from search phrases the local model writes, and the list it finds.
// The search runs when the place is opened (or the AI review asks for it), never by itself.
import { forgetEntry, forgetRegistry, manuscriptKey } from './forget-registry.js';
import { html } from './html.js';
import { icon } from './icons.js';
import { plural } from './limits.js';
import { slideReveal } from './motion.js';
import { platformText } from './platform.js';
import { OUTSIDE_LINKS, webHref } from './outside-links.js';
import { elementOf } from './results-blocks.js';
import { spinner } from './spinner.js';
import { browserStorage, isPlainObject, readObject, writeEvicting } from './storage.js';

export const SIMILAR_STORE = 'vt_doriv_similar_v1';
const RECORD_VERSION = 1;
const FEW = 5;
const PLACEHOLDERS = 3;
const STAGGER_UP_TO = 9;

const SOURCE_NAMES = { openalex: 'OpenAlex', semanticscholar: 'Semantic Scholar', pubmed: 'PubMed' };
export const sourceName = (key) => SOURCE_NAMES[key] ?? String(key ?? '');
const list = (v) => (Array.isArray(v) ? v : []);
const text = (v) => (typeof v === 'string' ? v.trim() : '');

export const isValidRecord = (r) => isPlainObject(r) && r.v === RECORD_VERSION && list(r.asked).some((a) => a?.status === 'ok');

// "A", "A and B", "A, B and C".
export function namesList(names) {
  if (names.length <= 1) return names.join('');
  return `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
}

// Why nothing was searched, from the sources that were asked.
export function nothingSearched(asked) {
  const tried = list(asked).filter((a) => a?.status !== 'skipped' && a?.status !== 'nokey');
  const busy = tried.filter((a) => a.status === 'busy').map((a) => sourceName(a.source));
  const others = tried.filter((a) => a.status !== 'busy').map((a) => sourceName(a.source));
  const parts = [];
  if (busy.length > 0) parts.push(`${namesList(busy)} ${busy.length === 1 ? 'was' : 'were'} busy (too many requests)`);
  if (others.length > 0) parts.push(`${namesList(others)} did not answer`);
  return `Nothing was searched: ${parts.length > 0 ? parts.join(', and ') : 'no service answered'}. Try again in a little while.`;
}

const STATUS_WORDS = {
  busy: 'busy, not asked', error: 'did not answer', skipped: 'not asked: not biomedical', nokey: 'not asked: no key',
};
export const statusWords = (entry) => (entry?.status === 'ok' ? `${Number(entry.found) || 0} found` : STATUS_WORDS[entry?.status] ?? String(entry?.status ?? ''));

// The service's own results page for the phrases, or null when the pill is no link.
export function sourceHref(source, phrases, status) {
  const words = list(phrases).map(text).filter(Boolean);
  if (status === 'skipped' || words.length === 0) return null;
  const query = (params) => new URLSearchParams(params).toString();
  if (source === 'openalex') return `${OUTSIDE_LINKS.openalexWorks}?${query({ search: words.join(' ') })}`;
  if (source === 'semanticscholar') return `${OUTSIDE_LINKS.semanticScholarSearch}?${query({ q: words.join(' '), sort: 'relevance' })}`;
  if (source === 'pubmed') return `${OUTSIDE_LINKS.pubmedSearch}?${query({ term: words.map((w) => `"${w.replaceAll('"', '')}"[tiab]`).join(' OR ') })}`;
  return null;
}

const searchedAt = (at) => {
  const d = new Date(at);
  return Number.isNaN(d.getTime()) ? '' : d.toLocaleString('en-GB', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
};

let howOpen = false; // the "How these were found" fold, as the user left it while the app runs

function publicationItem(p, i) {
  const url = webHref(p?.url);
  const authors = list(p?.authors).map(text).filter(Boolean).join(', ');
  const byline = authors ? `${authors}${p?.etAl ? ' et al.' : ''}` : '';
  const where = [text(p?.venue), p?.year != null ? String(p.year) : ''].filter(Boolean).join(' · ');
  const abstract = text(p?.abstract_text);
  const title = text(p?.title);
  const item = elementOf(html`<article class="sim-item" style="--i: ${Math.min(i, STAGGER_UP_TO - 1)}">
<h4 class="sim-title">${url ? html`<a href="${url}" target="_blank" rel="noopener noreferrer" data-tip="Open the record: ${url}">${title}</a>` : html`<span>${title}</span>`}</h4>
${byline ? html`<p class="sim-authors">${byline}</p>` : ''}${where ? html`<p class="sim-where">${where}</p>` : ''}
<div class="sim-foot">${abstract ? html`<button type="button" class="btn-ghost btn-sm sim-abstract-toggle" aria-expanded="false">Abstract</button>` : ''}
<span class="sim-sources" data-tip="Found in">${list(p?.sources).map(sourceName).join(' · ')}</span></div>
${abstract ? html`<p class="sim-abstract" hidden>${abstract}</p>` : ''}</article>`);
  const toggle = item.querySelector('.sim-abstract-toggle');
  toggle?.addEventListener('click', () => {
    const body = item.querySelector('.sim-abstract');
    const open = toggle.getAttribute('aria-expanded') !== 'true';
    toggle.setAttribute('aria-expanded', String(open));
    slideReveal(body, open);
  });
  return item;
}

function howFound(record) {
  const phrases = list(record.query?.phrases).map(text).filter(Boolean);
  const pills = list(record.asked).map((a) => {
    const name = sourceName(a?.source);
    const href = sourceHref(a?.source, phrases, a?.status);
    const inner = html`<b>${name}</b> ${statusWords(a)}`;
    return href
      ? html`<a class="pill sim-pill" data-source="${a?.source}" data-status="${a?.status}" href="${href}" target="_blank" rel="noopener noreferrer" data-tip="See ${name}'s results for this search">${inner}</a>`
      : html`<span class="pill sim-pill" data-source="${a?.source}" data-status="${a?.status}">${inner}</span>`;
  });
  const fold = elementOf(html`<details class="sim-how"${howOpen ? html` open` : ''}><summary>How these were found</summary>
<div class="sim-how-body"><h5>Searched for</h5><p class="sim-chips">${phrases.map((p) => html`<span class="chip sim-chip">${p}</span>`)}</p>
<p class="sim-note">${platformText('Search phrases the AI model on this Mac made from the title and abstract. Only these left this Mac; the title and abstract did not.')}</p>
<h5>Asked</h5><p class="sim-pills">${pills}</p><p class="sim-note">Each opens that service’s own results for the search.</p>
<h5>How they are listed</h5><p class="sim-note">Closest first, by how their titles and abstracts compare with this manuscript’s.</p>
<p class="sim-note">Found by keywords, so a publication listed is not necessarily on the same question.</p></div></details>`);
  fold.addEventListener('toggle', () => {
    howOpen = fold.open;
  });
  return fold;
}

export function createSimilarSearch({
  core, getCtx, getPdfKey, enabled = () => true, panelEl, onChange = () => {}, isAnalysing = () => false,
  allowanceNote = () => null, storage = browserStorage(), now = () => new Date(), registry = forgetRegistry,
}) {
  const inFlight = new Map(); // manuscript key → promise
  const errors = new Map(); // manuscript key → error text
  registry?.join(forgetEntry(SIMILAR_STORE, { storage }));
  const openKey = () => manuscriptKey(getPdfKey());

  const storedOf = (key) => {
    const record = key ? readObject(SIMILAR_STORE, storage)[key] : null;
    return isValidRecord(record) ? record : null;
  };
  // The store is derived data: when it is full, the records searched longest ago make room.
  const save = (key, record) => {
    const all = { ...readObject(SIMILAR_STORE, storage), [key]: record };
    writeEvicting(SIMILAR_STORE, all, (r) => Date.parse(r?.at) || 0, storage, { keep: [key] });
  };

  const usable = () => enabled() && typeof core?.similarPublications === 'function';

  function ensure() {
    const key = openKey();
    if (!key || !usable()) return Promise.resolve(null);
    const found = storedOf(key);
    if (found) return Promise.resolve(found);
    if (inFlight.has(key)) return inFlight.get(key);
    const counts = getCtx()?.counts ?? {};
    const title = text(counts.title);
    const abstractText = text(counts.abstractText);
    if (!title && !abstractText) return Promise.resolve(null);
    errors.delete(key);
    const run = (async () => {
      try {
        const answer = await core.similarPublications(title, abstractText);
        const record = { ...(isPlainObject(answer) ? answer : {}), v: RECORD_VERSION, at: now().toISOString() };
        if (isValidRecord(record)) {
          save(key, record);
          return record;
        }
        errors.set(key, nothingSearched(record.asked));
        return null;
      } catch (error) {
        errors.set(key, String(error?.message ?? error));
        return null;
      } finally {
        inFlight.delete(key);
        if (openKey() === key) render();
        onChange();
      }
    })();
    inFlight.set(key, run);
    render();
    return run;
  }

  function open() {
    render();
    const key = openKey();
    if (usable() && key && !isAnalysing() && !storedOf(key) && !inFlight.has(key) && !errors.has(key)) ensure();
  }

  function recordBody(card, record) {
    const found = list(record.publications).length;
    const openalex = list(record.asked).find((a) => a?.source === 'openalex');
    if (openalex?.status === 'busy' && found < FEW) {
      const note = allowanceNote(found > 0 ? 'OpenAlex was not asked, so fewer publications were found' : 'OpenAlex was not asked');
      if (note) card.append(note);
    }
    card.append(howFound(record));
  }

  function idleBody(card, key) {
    const reading = isAnalysing();
    const error = errors.get(key) ?? '';
    card.append(elementOf(html`<p class="sim-lead">${platformText('Published work like this manuscript, from OpenAlex, Semantic Scholar and PubMed. The AI model on this Mac makes a few search phrases from the title and abstract; only those leave this Mac.')}</p>`));
    if (error) {
      card.append(elementOf(html`<p class="sim-error" role="alert">${error}</p>`));
      if (error.includes('OpenAlex')) {
        const note = allowanceNote('OpenAlex could not be asked');
        if (note) card.append(note);
      }
    }
    if (reading) card.append(elementOf(html`<p class="sim-reading">${spinner()}<span>Reading the manuscript; the search can start once that is done.</span></p>`));
    const button = elementOf(html`<button type="button" class="btn btn-sm sim-find">${error ? 'Try again' : 'Find similar publications'}</button>`);
    button.disabled = reading;
    button.addEventListener('click', () => {
      button.disabled = true;
      ensure();
    });
    card.append(button);
  }

  function render() {
    if (!panelEl) return;
    const key = openKey();
    const record = storedOf(key);
    const running = inFlight.has(key);
    let title = 'Similar publications';
    if (!key) title = 'No manuscript open';
    else if (running) title = 'Searching the literature…';
    else if (record) {
      const n = list(record.publications).length;
      title = n > 0 ? `${n} ${plural(n, 'publication', 'publications')} like this manuscript` : 'No similar publications found';
    } else if (errors.has(key)) title = 'The search did not finish';
    const meta = record && !running ? searchedAt(record.at) : '';
    const card = elementOf(html`<section class="sim-card" data-state="${running ? 'running' : (record ? 'done' : 'idle')}">
<header class="sim-head"><h3 class="sim-card-title">${icon('journals')}<span>${title}</span></h3>${meta ? html`<span class="sim-meta">Searched ${meta}</span>` : ''}</header></section>`);
    const below = [];
    if (!key) card.append(elementOf(html`<p class="sim-lead">Open a manuscript to find published work like it.</p>`));
    else if (running) {
      card.append(elementOf(html`<p class="sim-running">${spinner()}<span>${platformText('The AI model on this Mac is making search phrases from the title and abstract; only those are sent to OpenAlex, Semantic Scholar and PubMed.')}</span></p>`));
      for (let i = 0; i < PLACEHOLDERS; i += 1) below.push(elementOf(html`<div class="sim-item sim-placeholder" aria-hidden="true"></div>`));
    } else if (record) {
      recordBody(card, record);
      const pubs = list(record.publications);
      if (pubs.length > 0) below.push(elementOf(html`<h4 class="sim-list-head">Similar publications</h4>`), ...pubs.map(publicationItem));
    } else idleBody(card, key);
    panelEl.replaceChildren(card, ...below);
  }

  return {
    render, open, ensure, stored: () => storedOf(openKey()), running: () => inFlight.has(openKey()),
  };
}
