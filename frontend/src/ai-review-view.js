// The AI review place: the local model writes a peer-review report on the open manuscript from
// its blocks and the sources the reader includes, streamed and shown by stage; the finished
// report is stored per manuscript and shown as its summary, three part cards and their points.
import { blockList, manuscriptBlocks } from './checklist-engine.js';
import { materialText, reviewMessages, MAX_RELATED } from './ai-review-prompt.js';
import { RELATED_PROGRESS, parseReview, progressOf } from './ai-review-reply.js';
import { createReviewSources } from './ai-review-sources.js';
import { REVIEW_PARTS, forgetReview, loadReview, saveReview } from './ai-review-store.js';
import { forgetRegistry, manuscriptKey } from './forget-registry.js';
import { progressMarkup, setProgress } from './guideline-panel.js';
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { plural } from './limits.js';
import { webHref } from './outside-links.js';
import { platformText } from './platform.js';
import { elementOf, onActivate } from './results-blocks.js';
import { namesList } from './similar-view.js';
import { spinner } from './spinner.js';
import { browserStorage } from './storage.js';

const ATTEMPTS = 2;
const NOT_WRITTEN = 'The review could not be written.';
const DATE = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' });
const STAGE_ORDER = ['reading', 'overall', 'strengths', 'major', 'minor'];
const STAGE_TEXT = {
  related: 'Finding published work like it…',
  reading: 'Reading the manuscript…',
  overall: 'Writing the overall assessment…',
  strengths: 'Writing the strengths…',
  major: 'Writing the major comments…',
  minor: 'Writing the minor comments…',
};
const WRITING_NOTE = 'The model on this Mac reads the whole manuscript, then writes; this usually takes two to four minutes. Chat waits while it writes.';
const LEDE = 'An overall assessment, its strengths, and major and minor comments, each resting on a quoted passage.';
const FAILED = 'The model did not return a review it could check. Try again; if it fails again, restart the app.';
const CHANGED = 'The findings or your own notes have changed since; this review does not take that up.';
const WAITING = 'Reading the manuscript; the review can be written once that is done.';
const RUNS = 'Runs on this Mac';
const FACTS = [['laptop', RUNS], ['hourglass', 'About two to four minutes'], ['chat-dots', 'Chat waits while it writes']];
const RUNS_HERE = `${RUNS}; nothing leaves it`;
const POINTS_NOTE = 'Written by the model on this Mac as a reviewer might read the manuscript: a second pair of eyes, not a replacement for review by a human expert. Each point rests on the quoted passage; open it to see it in the manuscript.';
const SOURCES_INTRO = 'The review always reads the manuscript in full, and takes up the checks you include here. A check not run yet can be run first from its place; the review never runs it for you.';
const OWN_INTRO = 'Your notes, bookmarks and answers are taken up once you have written them.';
const ABOUT = [
  ['What it is', 'A reading of the manuscript by the AI model on this Mac, given the manuscript in full and the sources you include: an overall assessment, its strengths, and major and minor comments. Each point quotes the passage it rests on, and a quote is kept only when its words stand in the manuscript; open it to see it there.'],
  ['Where it helps', 'As a second pair of eyes before you write your own report: reporting that is unclear or missing, claims that go further than the evidence shown, and points worth raising with the authors. Including the checks’ findings and your own notes lets it take those up.'],
  ['Where it falls short', 'It can miss what an expert in the field would see, and can sound surer than it is. It does not re-run analyses or check the data, and it judges novelty only against the published work it is shown, when Similar publications is included.'],
  ['Your judgement', 'It is written to help you prepare, not to replace review by a human expert. Weigh each point against the manuscript before you take it into your report.'],
  ['What leaves this Mac', 'The review is written on this Mac. With Similar publications included, a few search phrases made from the title and abstract are sent to find published work like it; nothing else is.'],
];

const list = (v) => (Array.isArray(v) ? v : []);
const counted = (n, one, many) => `${n} ${plural(n, one, many)}`;
const say = (text) => platformText(text);

function writtenAt(at) {
  const d = new Date(at);
  return Number.isNaN(d.getTime()) ? '' : DATE.format(d);
}

// "Drew on the manuscript, your notes and 3 similar publications."
export function drewOnSentence(review) {
  const d = review?.drewOn ?? {};
  const n = (v) => (Number.isFinite(v) ? v : 0);
  const parts = ['the manuscript', n(d.notes) > 0 ? 'your notes' : ''];
  const countedParts = [
    [d.bookmarks, 'bookmarked passage', 'bookmarked passages'], [d.answers, 'answer to your questions', 'answers to your questions'],
    [d.checked, 'AI-checked question', 'AI-checked questions'], [d.findings, 'finding of the checks', 'findings of the checks'],
    [list(review?.related).length, 'similar publication', 'similar publications'],
  ];
  for (const [v, one, many] of countedParts) if (n(v) > 0) parts.push(counted(n(v), one, many));
  return `Drew on ${namesList(parts.filter(Boolean))}.`;
}

// A link to a publication: registry addresses only when they are web addresses.
export const publicationLink = (p, inner) => html`<a class="air-link" href="${webHref(p?.url) ?? '#'}" target="_blank" rel="noopener noreferrer">${inner}</a>`;

function holdEmptyLinks(root) {
  root.addEventListener('click', (event) => {
    if (event.target instanceof Element && event.target.closest('a[href="#"]')) event.preventDefault();
  });
}

function pointElement(part, point, i, locateQuote) {
  const related = list(point.related);
  const item = elementOf(html`<article class="air-point">
<p class="air-point-kicker">${part.point} ${i + 1}</p>
<h4 class="air-point-title">${point.title}</h4>
${point.why ? html`<p class="air-point-text">${point.why}</p>` : ''}
${point.respond ? html`<h5 class="air-point-head">How to respond</h5>
<p class="air-point-text">${point.respond}</p>` : ''}
${point.quote ? html`<h5 class="air-point-head">In the manuscript</h5>
<button type="button" class="air-evidence" data-tip="Show this passage in the manuscript">
<span class="air-evidence-text">“${point.quote}”</span>${point.where ? html` <span class="air-evidence-where">${point.where}</span>` : ''}${icon('arrow-right')}</button>` : ''}
${related.length > 0 ? html`<h5 class="air-point-head">Compared with</h5>
<ul class="air-compared">${related.map((r) => html`<li>${publicationLink(r, `${r.title}${r.year != null ? ` (${r.year})` : ''}`)}</li>`)}</ul>` : ''}
</article>`);
  item.querySelector('.air-evidence')?.addEventListener('click', () => locateQuote?.(point.quote));
  return item;
}

function pointsView(part, points, locateQuote) {
  return {
    title: part.label,
    build(body) {
      holdEmptyLinks(body);
      body.append(elementOf(html`<section class="air-points-card card"><p class="air-points-count"><b>${points.length}</b> ${plural(points.length, part.one, part.many)}</p>
<p class="air-points-note">${say(POINTS_NOTE)}</p></section>`));
      points.forEach((point, i) => body.append(pointElement(part, point, i, locateQuote)));
    },
  };
}

const aboutView = {
  title: 'About this review',
  build(body) {
    body.append(elementOf(html`<section class="air-about">${ABOUT.map(([head, text]) => html`<h4 class="air-about-head">${say(head)}</h4><p class="air-about-text">${say(text)}</p>`)}</section>`));
  },
};

export function mountAiReview({
  core, getCtx, getPdfKey, getMaterial, openResultsView = () => {}, locateQuote, summaryEl, cardsEl,
  similar = null, openSimilar = () => {}, checks, openPlace = () => {},
  storage = browserStorage(), now = () => new Date(), registry = forgetRegistry,
}) {
  const sources = createReviewSources({ checks, similar, getMaterial, getPdfKey, openPlace, openSimilar, storage });
  const running = new Map(); // manuscript key → {progress, started}
  const failed = new Set();
  const unsaved = new Map(); // manuscript key → a review the full storage could not keep
  const openKey = () => manuscriptKey(getPdfKey());
  const reviewOf = (key) => unsaved.get(key) ?? loadReview(key, storage);
  registry?.join((pdfKey) => {
    forgetReview(pdfKey, storage);
    unsaved.delete(manuscriptKey(pdfKey));
    // A review still being written for it is dropped too, so its reply is not kept.
    running.delete(manuscriptKey(pdfKey));
  });

  const current = (key, entry) => running.get(key) === entry;

  function report(key, entry, progress) {
    entry.progress = progress;
    if (current(key, entry) && openKey() === key) render();
  }

  const searchesOut = () => Boolean(similar) && sources.included('similar');
  // Similar's search phrases go out, so "nothing leaves it" holds only without it.
  const writeTip = () => say(searchesOut() ? RUNS : RUNS_HERE);

  async function relatedPublications() {
    if (!searchesOut()) return [];
    try {
      return list((await similar.ensure())?.publications).slice(0, MAX_RELATED);
    } catch {
      return [];
    }
  }

  async function write(key, entry, ctx, material) {
    const publications = await relatedPublications();
    const layout = manuscriptBlocks(ctx);
    const blocks = blockList(layout);
    const messages = reviewMessages(layout.text, publications, material.text);
    let lastError = null;
    for (let attempt = 0; attempt < ATTEMPTS; attempt += 1) {
      report(key, entry, progressOf(''));
      let streamed = '';
      try {
        const reply = await core.chatComplete(messages, {
          compact: false,
          onText(piece) {
            streamed += piece;
            report(key, entry, progressOf(streamed));
          },
        });
        return { ...parseReview(reply, blocks, publications), publications };
      } catch (error) {
        lastError = error;
      }
    }
    throw lastError ?? new Error(NOT_WRITTEN);
  }

  async function start() {
    const key = openKey();
    if (!key || running.has(key)) return;
    // The manuscript and its material as they are now: the reader may open another meanwhile.
    const ctx = getCtx();
    const material = materialText(sources.filter(getMaterial()));
    const entry = { progress: RELATED_PROGRESS, started: now().getTime() };
    running.set(key, entry);
    failed.delete(key);
    render();
    try {
      const { publications, ...review } = await write(key, entry, ctx, material);
      if (!current(key, entry)) return;
      review.related = publications.map((p) => ({
        title: String(p?.title ?? ''), url: p?.url ?? '', year: p?.year ?? null, venue: p?.venue ?? '', sources: list(p?.sources),
      }));
      review.drewOn = material.drewOn;
      review.inputs = material.signature;
      const record = { at: now().toISOString(), review };
      if (saveReview(key, record, storage)) unsaved.delete(key);
      else unsaved.set(key, record);
    } catch (error) {
      console.error('the AI review stopped', error);
      if (current(key, entry)) failed.add(key);
    } finally {
      if (current(key, entry)) running.delete(key);
      if (openKey() === key) render();
    }
  }

  // --- the summary -------------------------------------------------------------------------------

  function drawWriting(progress) {
    if (summaryEl.dataset.state !== 'writing') {
      summaryEl.dataset.state = 'writing';
      setHtml(summaryEl, html`<div class="air-head"><h3 class="air-title">Writing the review…</h3></div>
<p class="air-meta" role="status"></p>${progressMarkup()}<p class="air-note">${say(WRITING_NOTE)}</p>`);
    }
    const points = progress.points > 0 ? ` · ${counted(progress.points, 'point')} so far` : '';
    summaryEl.querySelector('.air-meta').textContent = `${STAGE_TEXT[progress.stage] ?? ''}${points}`;
    setProgress(summaryEl.querySelector('.gl-progress'), Math.round(progress.fraction * 100));
  }

  function drawStored(record) {
    const { review } = record;
    const changed = review.inputs !== materialText(sources.filter(getMaterial())).signature;
    const overall = typeof review.overall === 'string' && review.overall ? review.overall : 'The model wrote no overall assessment.';
    const date = writtenAt(record.at);
    summaryEl.dataset.state = 'written';
    setHtml(summaryEl, html`<div class="air-head"><h3 class="air-title">Overall assessment</h3><span class="air-meta">${say(`Written ${date ? `${date} · ` : ''}on this Mac`)}</span></div>
<hr class="air-rule"><p class="air-overall">${overall}</p>
<p class="air-drew">${drewOnSentence(review)}${changed ? html`<br><span class="air-changed">${CHANGED}</span>` : ''}</p>
<div class="air-actions"><button type="button" class="btn-ghost btn-sm air-write" data-tip="${writeTip()}">Write it again</button>
<button type="button" class="btn-ghost btn-sm air-about-open" data-tip="What an AI review can and cannot do">About this review</button></div>`);
  }

  function sourcesRow() {
    const all = sources.list();
    const names = ['The manuscript', ...all.filter((s) => s.usable && sources.included(s.id)).map((s) => s.label)];
    const offered = all.filter((s) => s.offer).length;
    return html`<button type="button" class="air-sources" data-tip="Choose what the review draws on"><b class="air-sources-label">What it draws on:</b>
<span class="air-sources-names">${namesList(names)}</span>${offered > 0 ? html` <span class="air-sources-offer">${counted(offered, 'check')} not run yet</span>` : ''}${icon('chevron-right')}</button>`;
  }

  function drawEmpty(key, analysing) {
    const hasFailed = failed.has(key);
    summaryEl.dataset.state = hasFailed ? 'failed' : 'none';
    setHtml(summaryEl, html`<div class="air-head"><h3 class="air-title">${hasFailed ? 'The review did not finish' : 'No AI review yet'}</h3><span class="air-meta">${say('Written on this Mac')}</span></div>
<p class="air-lede"${hasFailed ? html` role="alert"` : ''}>${hasFailed ? FAILED : LEDE}</p>
${sourcesRow()}
<ul class="air-facts">${FACTS.map(([name, text]) => html`<li>${icon(name)}<span>${say(text)}</span></li>`)}</ul>
${analysing ? html`<p class="air-waiting">${spinner()}<span>${WAITING}</span></p>` : ''}
<div class="air-actions"><button type="button" class="btn air-write" data-tip="${writeTip()}">${icon('stars')}<span>${hasFailed ? 'Try again' : 'Write the review'}</span></button>
<button type="button" class="btn-ghost air-about-open" data-tip="What an AI review can and cannot do">About this review</button></div>`);
    summaryEl.querySelector('.air-sources').addEventListener('click', () => openResultsView(sourcesView()));
  }

  function wireSummary(analysing) {
    const button = summaryEl.querySelector('.air-write');
    if (button) {
      button.disabled = analysing;
      button.addEventListener('click', () => start());
    }
    summaryEl.querySelector('.air-about-open')?.addEventListener('click', () => openResultsView(aboutView));
  }

  // --- the sources view --------------------------------------------------------------------------

  function sourceLine(source, body) {
    const on = source.usable && sources.included(source.id);
    const line = elementOf(html`<div class="air-src" data-source="${source.id}"><label class="air-src-main">
<input type="checkbox" class="air-src-check"${on ? html` checked` : ''}${source.usable ? '' : html` disabled`}>${icon(source.icon, 'air-src-icon')}
<span class="air-src-text"><span class="air-src-label">${source.label}</span>
<span class="air-src-note">${source.note}</span></span></label>
${source.offer ? html`<button type="button" class="btn btn-sm air-src-run" data-tip="Open ${source.label} to run it">Run</button>`
    : html`<button type="button" class="btn-ghost btn-sm air-src-open" data-tip="Open ${source.label}" aria-label="Open ${source.label}">${icon('chevron-right')}</button>`}</div>`);
    line.querySelector('.air-src-check').addEventListener('change', (event) => {
      sources.setIncluded(source.id, event.target.checked);
      drawSources(body);
      render();
    });
    line.querySelector('.air-src-run, .air-src-open').addEventListener('click', () => source.open());
    return line;
  }

  function drawSources(body) {
    const all = sources.list();
    const own = all.filter((s) => s.input);
    const lines = [elementOf(html`<p class="air-src-intro">${SOURCES_INTRO}</p>`), ...all.filter((s) => !s.input).map((s) => sourceLine(s, body))];
    if (own.length > 0) {
      lines.push(elementOf(html`<h4 class="air-src-head">From you</h4>`), document.createTextNode(' '), elementOf(html`<p class="air-src-intro">${OWN_INTRO}</p>`), ...own.map((s) => sourceLine(s, body)));
    }
    body.replaceChildren(...lines);
  }

  const sourcesView = () => ({ title: 'What it draws on', build: (body) => drawSources(body) });

  // --- the part cards and the related block ------------------------------------------------------

  function writingCard(part, progress) {
    const at = STAGE_ORDER.indexOf(progress.stage);
    const mine = STAGE_ORDER.indexOf(part.key);
    if (at === mine) return { state: 'writing', figure: 'Writing…', note: `${counted(progress.points, 'point')} so far` };
    return at > mine ? { state: 'written', figure: 'Written', note: '' } : { state: 'waiting', figure: 'Waiting…', note: '' };
  }

  function partCard(part, progress, review) {
    let facts;
    const points = list(review?.[part.key]);
    if (progress) facts = writingCard(part, progress);
    else if (review) facts = { state: 'done', num: points.length, figure: plural(points.length, part.one, part.many), note: points[0]?.title ?? 'None' };
    else facts = { state: 'none', figure: 'Not written yet', note: 'Written with the review' };
    const opens = facts.state === 'done' && points.length > 0;
    const card = elementOf(html`<div class="air-card" data-part="${part.key}" data-state="${facts.state}">${icon(part.icon, 'air-card-icon')}
<span class="air-card-body"><span class="air-card-label">${part.label}</span>
<span class="air-card-figure">${facts.num !== undefined ? html`<b class="air-card-num">${facts.num}</b> ` : ''}<span class="air-card-unit">${facts.figure}</span></span>
${facts.note ? html`<span class="air-card-note">${facts.note}</span>` : ''}</span>${opens ? icon('chevron-right', 'air-card-chev') : ''}</div>`);
    if (opens) {
      card.classList.add('is-link');
      card.setAttribute('role', 'button');
      card.tabIndex = 0;
      card.setAttribute('aria-label', `${part.label}: ${points.length} ${facts.figure}. Show them`);
      onActivate(card, () => openResultsView(pointsView(part, points, locateQuote)));
    }
    return card;
  }

  function relatedBlock(related) {
    const n = related.length;
    const block = elementOf(html`<details class="air-related"><summary>Compared with published work <span class="air-related-count">${n}</span></summary>
<p class="air-related-lede">The review was written with ${n === 1 ? 'this publication' : `these ${n} publications`} in view, found in the open literature databases, for what the manuscript adds. The manuscript’s own words remain the only evidence.</p>
<ol class="air-related-list">${related.map((p) => html`<li>${publicationLink(p, p.title)}<span class="air-related-where">${[p.venue, p.year != null ? String(p.year) : ''].filter(Boolean).join(' · ')}</span></li>`)}</ol>
<button type="button" class="btn-ghost btn-sm air-related-all" data-tip="Open Similar on the rail">See all similar publications</button></details>`);
    holdEmptyLinks(block);
    block.querySelector('.air-related-all').addEventListener('click', () => openSimilar());
    return block;
  }

  // While writing, a card whose state holds is updated in place, so its pulse runs on.
  function updateWritingCards(progress) {
    const shown = [...cardsEl.querySelectorAll(':scope > .air-card')];
    if (shown.length !== REVIEW_PARTS.length) return false;
    REVIEW_PARTS.forEach((part, i) => {
      const card = partCard(part, progress, null);
      if (shown[i].dataset.part !== part.key || shown[i].dataset.state !== card.dataset.state) shown[i].replaceWith(card);
      else shown[i].querySelector('.air-card-note')?.replaceWith(card.querySelector('.air-card-note') ?? '');
    });
    cardsEl.querySelector('.air-related')?.remove();
    return true;
  }

  function drawCards(progress, review) {
    if (progress && updateWritingCards(progress)) return;
    const cards = REVIEW_PARTS.map((part) => partCard(part, progress, review));
    const related = progress ? [] : list(review?.related);
    cardsEl.replaceChildren(...cards, ...(related.length > 0 ? [relatedBlock(related)] : []));
  }

  // Redraws the place for the open manuscript.
  function render() {
    if (!summaryEl || !cardsEl) return;
    const key = openKey();
    if (!key) {
      summaryEl.hidden = true;
      delete summaryEl.dataset.state;
      summaryEl.replaceChildren();
      cardsEl.replaceChildren();
      return;
    }
    summaryEl.hidden = false;
    const live = running.get(key);
    const record = live ? null : reviewOf(key);
    const analysing = Boolean(getCtx()?.analysing);
    if (live) drawWriting(live.progress);
    else if (record) drawStored(record);
    else drawEmpty(key, analysing);
    if (!live) wireSummary(analysing);
    drawCards(live?.progress ?? null, record?.review ?? null);
  }

  // The review the place shows, kept or held unsaved: the Reports window reads the same one.
  const review = (pdfKey) => reviewOf(manuscriptKey(pdfKey));

  return { render, start, sources, review };
}
