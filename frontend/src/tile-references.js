// The References tile and its pane: each list entry against its citations in the text, each
// entry's check in Crossref and OpenAlex, and the patterns of the matched registry records.
import { html } from './html.js';
import { icon } from './icons.js';
import { plural } from './limits.js';
import { doiHref, scholarHref, webHref } from './outside-links.js';
import {
  checkOf, matchedRecord, referenceMeter, referenceOutcome,
} from './reference-checks.js';
import { buildPatterns, nameKey, patternNotes, yearBins } from './reference-patterns.js';
import { elementOf, emptyNote, jumpButtons, onActivate, outcomeFilter, statChip } from './results-blocks.js';

const list = (v) => (Array.isArray(v) ? v : []);
const count = (n, one, many) => `${n} ${plural(n, one, many)}`;
const FIELD_NAMES = { title: 'Title', authors: 'Authors', year: 'Year', journal: 'Journal' };
const SHOWN_ROWS = 5;
const BAR_SHARE = 78;

const FACETS = {
  cited: { key: 'cited', label: 'Cited in the text', tone: 'yes' },
  verified: { key: 'verified', label: 'Found in Crossref or OpenAlex', tone: 'yes' },
  uncited: {
    key: 'uncited', label: 'Not cited in the text', tone: 'unclear', always: true,
    note: 'In the reference list, but never cited in the text: cite each where it is used, or remove it from the list.',
  },
  retracted: {
    key: 'retracted', label: 'Retracted', tone: 'no',
    note: 'Crossref or OpenAlex records these papers as retracted. A retracted paper should not be cited as evidence; each card links to the retraction notice.',
  },
  notfound: {
    key: 'notfound', label: 'Not in Crossref or OpenAlex', tone: 'no',
    note: 'Neither registry has a record that matches: the reference may be misprinted, or a book, report or web page the registries do not index. Each card searches Google Scholar for it.',
  },
  details: {
    key: 'details', label: 'Details differ', tone: 'unclear',
    note: 'Found, but the registry record gives a different title, authors or year than the reference prints.',
  },
};

function unmatchedFacet(counts) {
  const more = counts.unlisted > 0 ? ` ${counts.unlisted} more are listed in the Article overview report (Reports).` : '';
  return {
    key: 'unmatched', label: 'Cited, missing from the list', tone: 'no', always: true, separate: true, count: counts.unmatched,
    note: `Read as citations, but tied to no entry in the reference list: the entry is missing, or it was printed in a form that could not be read.${more}`,
    phrase: (n) => `${count(n, 'citation', 'citations')} missing from the reference list`,
  };
}

const refsOf = (ctx) => ctx.crosscheck?.references ?? null;
const entriesOf = (ctx) => list(refsOf(ctx)?.references);
const manuscriptAuthors = (ctx) => list(ctx.crosscheck?.authors?.authors).map((a) => a?.name).filter((n) => typeof n === 'string');

export function referenceCounts(ctx, record) {
  const refs = refsOf(ctx) ?? {};
  const entries = entriesOf(ctx);
  const c = { cited: 0, uncited: 0, unmatched: list(refs.unmatchedCitations).length, verified: 0, details: 0, notfound: 0, retracted: 0 };
  for (const ref of entries) {
    if (Number(ref.cited) > 0) c.cited += 1;
    const outcome = referenceOutcome(checkOf(record, ref));
    if (outcome in c) c[outcome] += 1;
  }
  c.uncited = entries.length - c.cited;
  c.unlisted = Math.max(0, (Number(refs.citationsWithoutMatch) || 0) - c.unmatched);
  c.unchecked = entries.length - (c.verified + c.details + c.notfound + c.retracted);
  return c;
}

// --- the reference card -------------------------------------------------------------------------

const INITIAL = /^(?:[A-Z]{1,3}|(?:[A-Z]\.-?){1,3})-?$/;

export function shortLabel(ref, found) {
  const first = String(ref.authors ?? '').split(/,|;| and | & /)[0].trim();
  const words = first.split(/\s+/).filter(Boolean);
  while (words.length > 1 && INITIAL.test(words.at(-1))) words.pop();
  const name = words.join(' ');
  const year = /\b(?:19|20)\d{2}\b/.exec(String(ref.detail ?? ''))?.[0] ?? (found?.year != null ? String(found.year) : '');
  if (name && year) return `${name}, ${year}`;
  return name || String(ref.title ?? '').trim() || String(ref.detail ?? '').trim() || `Reference ${ref.number}`;
}

function stateIcon(ref, check, outcome) {
  const texts = [];
  if (outcome === 'retracted') texts.push('Retracted');
  if (outcome === 'notfound') texts.push('Not in Crossref or OpenAlex');
  if (!(Number(ref.cited) > 0)) texts.push('Not cited in the text');
  if (outcome === 'details') texts.push('Details differ from the registry record');
  if (outcome === 'retracted' || outcome === 'notfound') return { tone: 'danger', name: 'exclamation-octagon-fill', tip: texts.join(' · ') };
  if (texts.length > 0) return { tone: 'warn', name: 'exclamation-triangle-fill', tip: texts.join(' · ') };
  if (!outcome || outcome === 'unavailable') {
    return { tone: 'neutral', name: 'dash-circle', tip: outcome ? 'Crossref and OpenAlex could not be reached' : 'Not checked in Crossref and OpenAlex yet' };
  }
  return { tone: 'ok', name: 'check-circle-fill', tip: 'Found in Crossref or OpenAlex, and cited in the text' };
}

const link = (href, text, tip) => (href
  ? html`<a class="ref-link" href="${href}" target="_blank" rel="noopener noreferrer" data-tip="${tip}">${text}</a>`
  : html`<span class="ref-link-text">${text}</span>`);

function entryMarkup(ref, found) {
  const detail = String(ref.detail ?? '').trim();
  const journal = String(found?.journal ?? '').trim();
  const lead = journal && detail.toLowerCase().startsWith(journal.toLowerCase());
  const title = String(ref.title ?? '').trim().replace(/\.$/, '');
  return html`<span class="ref-num">${ref.number}.</span> ${ref.authors ? html`<span class="ref-authors">${String(ref.authors).trim()}.</span> ` : ''}${title ? html`<span class="ref-title">${title}.</span> ` : ''}${lead ? html`<i>${detail.slice(0, journal.length)}</i>${detail.slice(journal.length)}` : detail}`;
}

function registryBlock(ref, check) {
  const block = elementOf(html`<div class="registry-block ref-registry"></div>`);
  const parts = [];
  if (check.retraction === 'retracted') {
    parts.push(html`<p class="ref-retracted"><b>Retracted</b> · ${link(doiHref(check.retractionDoi), 'the retraction notice', 'Open the retraction notice')}</p>`);
  }
  if (check.status === 'verified') {
    const links = [];
    if (check.crossref?.url) links.push(link(webHref(check.crossref.url), 'Crossref', `Crossref: ${check.crossref.title ?? ''}`));
    if (check.openalex?.url) links.push(link(webHref(check.openalex.url), 'OpenAlex', 'The record in OpenAlex'));
    if (links.length > 0) parts.push(html`<p class="ref-records">${links.map((l, i) => html`${i > 0 ? ' · ' : ''}${l}`)}</p>`);
  } else if (check.status === 'not_found') {
    const query = String(ref.title ?? '').trim() || [ref.authors, ref.detail].filter(Boolean).join(' ');
    parts.push(html`<p class="ref-missing">Not found in Crossref or OpenAlex · ${link(scholarHref(query), 'Google Scholar', 'Search Google Scholar for this reference')}</p>`);
  } else {
    parts.push(html`<p class="ref-missing">Crossref and OpenAlex could not be reached</p>`);
  }
  for (const f of list(check.fields)) {
    parts.push(html`<p class="ref-field" data-status="${f.status}">${FIELD_NAMES[f.field] ?? f.field} in the registry: ${f.registry ?? ''}</p>`);
  }
  for (const p of parts) block.append(elementOf(p));
  return block;
}

function citationsBlock(ref, tools) {
  const mentions = list(ref.mentions);
  const cited = Number(ref.cited) || 0;
  const block = elementOf(html`<div class="ref-cites"></div>`);
  if (mentions.length > 0) {
    jumpButtons(block, mentions.map((m) => ({ ...m, within: 'body' })), (m) => tools.jumpMention(m), { label: (t) => `Cited ${t} in the text`, fold: true });
  } else {
    block.append(elementOf(html`<p class="usage-lead">${cited > 0 ? `Cited ${cited === 1 ? 'once' : `${cited} times`} in the text` : 'Not cited in the text'}</p>`));
  }
  return block;
}

function referenceCard(ref, record, tools, { highlight = null } = {}) {
  const check = checkOf(record, ref);
  const outcome = referenceOutcome(check);
  const found = matchedRecord(check);
  const outcomes = [Number(ref.cited) > 0 ? 'cited' : 'uncited', outcome].filter(Boolean).join(' ');
  const state = stateIcon(ref, check, outcome);
  const card = elementOf(html`<details class="ref-card" data-outcome="${outcomes}" data-number="${ref.number}">
<summary class="ref-summary"><span class="ref-n">${ref.number}.</span><span class="ref-state" data-tone="${state.tone}" data-tip="${state.tip}">${icon(state.name)}</span>
<span class="ref-label">${shortLabel(ref, found)}</span>${icon('chevron-down', 'ref-chev')}</summary><div class="ref-body"></div></details>`);
  const body = card.querySelector('.ref-body');
  const entry = elementOf(html`<p class="ref-entry">${entryMarkup(ref, found)}</p>`);
  if (ref.bib || ref.title) {
    entry.classList.add('is-link');
    entry.setAttribute('role', 'button');
    entry.tabIndex = 0;
    entry.dataset.tip = 'Scroll to this entry in the reference list';
    const snippet = ref.bib?.snippet || ref.title || String(ref.printed ?? '').replace(/^\s*(?:\[\d+\]|\(\d+\)|\d+\.)\s*/, '');
    onActivate(entry, () => tools.jumpMention({ ...(ref.bib ?? {}), snippet, within: 'refs', entry: ref.number }));
  }
  body.append(entry);
  if (highlight && found) {
    const names = list(found.authors).map((n) => html`<span class="ref-author${nameKey(n) === highlight ? ' is-hit' : ''}">${n}</span>`);
    body.append(elementOf(html`<div class="ref-author-list"><p>${names.map((n, i) => html`${i > 0 ? ', ' : ''}${n}`)}</p>
<p class="ref-author-from">Author list from ${found === check.crossref ? 'Crossref' : 'OpenAlex'}</p></div>`));
  }
  body.append(citationsBlock(ref, tools));
  if (check) body.append(registryBlock(ref, check));
  return card;
}

// --- the check views ----------------------------------------------------------------------------

function bar(segments, label) {
  const total = segments.reduce((s, [, n]) => s + n, 0) || 1;
  return html`<div class="ref-bar" role="img" aria-label="${label}">${segments.filter(([, n]) => n > 0)
    .map(([key, n]) => html`<span class="ref-bar-seg" data-seg="${key}" style="width: ${((n / total) * 100).toFixed(2)}%"></span>`)}</div>`;
}

const VIEWS = {
  citations: {
    title: 'References in the text',
    facets: (c) => [FACETS.cited, FACETS.uncited, unmatchedFacet(c)],
    bar: (c) => bar([['cited', c.cited], ['uncited', c.uncited]], `${c.cited} cited, ${c.uncited} not cited`),
    chips: (c) => [['cited', c.cited, 'cited', 'yes', 'Cited in the text'], ['uncited', c.uncited, 'uncited', 'unclear', 'In the list, but not cited in the text'],
      ['unmatched', c.unmatched, 'missing from list', 'no', 'Cited in the text, but missing from the reference list']],
    note: 'Each reference is matched to its citations in the text, and each citation to an entry in the list.',
  },
  registries: {
    title: 'References in Crossref & OpenAlex',
    facets: () => [FACETS.verified, FACETS.details, FACETS.notfound, FACETS.retracted],
    bar: (c) => bar([['verified', c.verified], ['details', c.details], ['notfound', c.notfound + c.retracted], ['unchecked', c.unchecked]],
      `${c.verified} found, ${c.details} with details that differ, ${c.notfound} not found, ${c.retracted} retracted`),
    chips: (c) => [['verified', c.verified, 'found', 'yes', 'Found in Crossref or OpenAlex, its details agree'],
      ['details', c.details, 'details differ', 'unclear', 'Found, but the registry gives a different title, authors or year'],
      ['notfound', c.notfound, 'not found', 'no', 'Not in Crossref or OpenAlex'], ['retracted', c.retracted, 'retracted', 'no', 'Retracted, according to Crossref or OpenAlex']],
    note: 'Each reference, as the list prints it, is looked up in Crossref and OpenAlex, the open registries of scholarly works: does the publication exist, do its details match, has it been retracted. One with no record is not necessarily wrong: books and reports are often not indexed.',
  },
};

function unmatchedCard(ctx, tools) {
  const mentions = list(refsOf(ctx)?.unmatchedCitations);
  const card = elementOf(html`<div class="ref-card ref-unmatched" data-outcome="unmatched"><p class="ref-label">${count(mentions.length, 'citation', 'citations')} missing from the reference list</p></div>`);
  jumpButtons(card, mentions.map((m) => ({ ...m, within: 'body' })), (m) => tools.jumpMention(m));
  return card;
}

function checkView(which, ctx, extras, initial = null) {
  const spec = VIEWS[which];
  return {
    title: spec.title,
    build(body, tools) {
      const record = extras.lookups?.references?.get() ?? null;
      const c = referenceCounts(ctx, record);
      const card = elementOf(html`<div class="registry-card is-done au-overview ref-overview" data-view="${which}">
<div class="au-sec-label">${spec.title}</div>${spec.bar(c)}<div class="au-stats"></div><p class="registry-note">${spec.note}</p></div>`);
      const stats = card.querySelector('.au-stats');
      for (const args of spec.chips(c)) {
        const chip = statChip(...args);
        if (chip) stats.append(chip);
      }
      if (which === 'registries' && c.unchecked > 0) {
        const note = extras.allowanceNote?.(`${c.unchecked === 1 ? '1 reference' : `${c.unchecked} references`} could not be checked`);
        if (note) card.append(note);
      }
      body.append(card);
      const rows = elementOf(html`<div class="usage-list ref-list"></div>`);
      if (which === 'citations' && c.unmatched > 0) rows.append(unmatchedCard(ctx, tools));
      for (const ref of entriesOf(ctx)) rows.append(referenceCard(ref, record, tools));
      const filter = outcomeFilter(rows, { id: `references-${which}`, facets: spec.facets(c), noun: { one: 'reference', many: 'references' }, initial });
      if (filter) body.append(filter);
      else for (const chip of stats.querySelectorAll('.au-stat')) chip.disabled = true;
      body.append(rows);
    },
  };
}

// --- patterns -----------------------------------------------------------------------------------

const memory = { tab: 'authors', all: {} };
const TABS = [
  { key: 'authors', label: 'Authors', tip: 'Frequently cited authors' },
  { key: 'years', label: 'Years', tip: 'Publication years' },
  { key: 'sources', label: 'Sources', tip: 'Frequently cited journals & sources' },
];
const ADVICE = {
  authors: 'Repeated citations can reflect expertise in a topic. Check that other relevant perspectives are represented too.',
  years: 'Editors and reviewers may look for recent research alongside foundational work. Consider whether the references reflect current knowledge in the field.',
  sources: 'A specialist source may be central to the topic. Consider relevant work from other journals and sources as well.',
};
const EMPTY = {
  authors: 'No author name appears in more than one of the matched references.',
  years: 'No publication years are available from the matched registry records.',
  sources: 'No journal or source appears in more than one of the matched references.',
};

function patternsOf(ctx, extras) {
  return buildPatterns(entriesOf(ctx), extras.lookups?.references?.get() ?? null, manuscriptAuthors(ctx));
}

function selectionView(ctx, extras, tab, key) {
  const titles = { authors: 'References by author', sources: 'References by source' };
  return {
    title: tab === 'years' ? `Publication years · ${key.label}` : titles[tab],
    meta: count(key.count, 'reference', 'references'),
    build(body, tools) {
      const record = extras.lookups?.references?.get() ?? null;
      const p = patternsOf(ctx, extras);
      const pool = tab === 'years' ? yearBins(p.years).bins : p[tab];
      const bucket = pool.find((b) => (tab === 'years' ? b.label === key.label : b.key === key.key));
      if (!bucket || bucket.count === 0) {
        body.append(emptyNote('No references with a matching registry record are available for this selection.'));
        return;
      }
      const own = tab === 'authors' && bucket.manuscriptAuthorIndex !== null ? ' The name is also a manuscript author’s: a full-name match, not a confirmed identity.' : '';
      const lead = {
        years: `References with a registry publication year of ${bucket.label}. Online and print dates can differ.`,
        authors: `References listing “${bucket.label}” in their registry author list. Shared names may be different people. Each reference counts once, however often the text cites it.${own}`,
        sources: `References published in “${bucket.label}”, according to the registry records. Each reference counts once, however often the text cites it.`,
      }[tab];
      body.append(elementOf(html`<p class="registry-note ref-sel-lead">${lead}</p>`));
      const rows = elementOf(html`<div class="usage-list ref-list"></div>`);
      const numbers = new Set(bucket.numbers);
      const chosen = entriesOf(ctx).filter((r) => numbers.has(r.number)).sort((a, b) => a.number - b.number);
      for (const ref of chosen) rows.append(referenceCard(ref, record, tools, { highlight: tab === 'authors' ? bucket.key : null }));
      body.append(rows);
    },
  };
}

function bucketRows(panel, ctx, extras, tab, buckets, tools) {
  const rows = elementOf(html`<div class="ra-rows"></div>`);
  buckets.forEach((b, i) => {
    const row = elementOf(html`<div class="ra-row" role="button" tabindex="0" aria-label="${b.label}: ${count(b.count, 'reference', 'references')}. Show them">
<span class="ra-label">${b.label}</span><span class="ra-count">${count(b.count, 'reference', 'references')}</span></div>`);
    if (b.manuscriptAuthorIndex !== null && tab === 'authors') {
      const self = elementOf(html`<button type="button" class="btn-ghost btn-sm ra-self" data-tip="Possible self-citation: a full-name match with ${b.label}, an author of this manuscript. Show the name on the title page.">Self-citation</button>`);
      self.addEventListener('click', (event) => {
        event.stopPropagation();
        tools.locateQuote(b.label, 1);
      });
      row.append(self);
    }
    row.hidden = i >= SHOWN_ROWS && !memory.all[tab];
    onActivate(row, () => tools.openSubView(selectionView(ctx, extras, tab, b)));
    rows.append(row);
  });
  panel.append(rows);
  if (buckets.length > SHOWN_ROWS) {
    const what = tab === 'authors' ? 'authors' : 'sources';
    const toggle = elementOf(html`<button type="button" class="usage-more ra-more">${memory.all[tab] ? 'Show fewer' : `Show all ${buckets.length} ${what}`}</button>`);
    toggle.addEventListener('click', () => {
      memory.all[tab] = !memory.all[tab];
      [...rows.children].forEach((row, i) => { row.hidden = i >= SHOWN_ROWS && !memory.all[tab]; });
      toggle.textContent = memory.all[tab] ? 'Show fewer' : `Show all ${buckets.length} ${what}`;
    });
    panel.append(toggle);
  }
}

function yearsChart(panel, ctx, extras, p, tools) {
  const { width, bins } = yearBins(p.years);
  const top = Math.max(1, ...bins.map((b) => b.count));
  const plot = elementOf(html`<div class="ra-plot" role="group" aria-label="References by publication year" style="--ra-bins: ${bins.length}">
${bins.map((b) => html`<button type="button" class="ra-bar" data-tip="${b.label}: ${count(b.count, 'reference', 'references')}" ${b.count === 0 ? html`disabled` : ''}>
<span class="ra-bar-n">${b.count}</span><span class="ra-bar-fill" style="height: ${((b.count / top) * BAR_SHARE).toFixed(2)}%"></span></button>`)}</div>`);
  [...plot.children].forEach((button, i) => button.addEventListener('click', () => tools.openSubView(selectionView(ctx, extras, 'years', bins[i]))));
  panel.append(plot, elementOf(html`<div class="ra-axis"><span>${bins[0].label}</span><span>${bins.at(-1).label}</span></div>`),
    elementOf(html`<p class="registry-note">${width === 1 ? 'One-year' : `${width}-year`} intervals. Select a bar to see the references.</p>`));
}

function tabPanel(ctx, extras, p, tab, tools) {
  const panel = elementOf(html`<div class="ra-panel" data-tab="${tab}"></div>`);
  const selfNote = tab === 'authors' && p.selfCitations.length > 0 ? ' Keep self-citations relevant: a high share may prompt questions from editors or reviewers.' : '';
  panel.append(elementOf(html`<p class="registry-note ra-advice">${ADVICE[tab]}${selfNote}</p>`));
  const buckets = tab === 'years' ? p.years : p[tab];
  if (buckets.length === 0) panel.append(emptyNote(EMPTY[tab]));
  else if (tab === 'years') yearsChart(panel, ctx, extras, p, tools);
  else bucketRows(panel, ctx, extras, tab, buckets, tools);
  return panel;
}

function patternsView(ctx, extras) {
  return {
    title: 'Patterns',
    build(body, tools) {
      const p = patternsOf(ctx, extras);
      const notes = patternNotes(p, { year: extras.year?.() });
      const noted = new Set(notes.map((n) => n.tab));
      const card = elementOf(html`<div class="registry-card is-done ra-overview"><div class="au-sec-label">What stands out</div>
${notes.length > 0 ? notes.map((n) => html`<p class="ra-note">${icon('info-circle')}<span>${n.text}</span></p>`) : html`<p class="ra-note">Nothing stands out in the authors, years or sources</p>`}
<div class="ra-tabs" role="tablist">${TABS.map((t) => html`<button type="button" role="tab" class="ra-tab${memory.tab === t.key ? ' active' : ''}" data-tab="${t.key}" data-tone="${noted.has(t.key) ? 'blue' : 'yes'}" aria-selected="${String(memory.tab === t.key)}" data-tip="${t.tip}">${t.label}</button>`)}</div>
<p class="registry-note">Read from the Crossref and OpenAlex records of the references found there: authors for ${p.coverage.authors} of ${p.coverage.total} references, years for ${p.coverage.years}, sources for ${p.coverage.sources}. Counts are of reference-list entries; years are Crossref’s where it has them, otherwise OpenAlex’s, and online and print dates can differ. A self-citation is a full-name match with a manuscript author, not a confirmed identity. Patterns are not faults: they show what the list leans on.</p></div>`);
      body.append(card);
      let panel = tabPanel(ctx, extras, p, memory.tab, tools);
      body.append(panel);
      for (const button of card.querySelectorAll('.ra-tab')) {
        button.addEventListener('click', () => {
          memory.tab = button.dataset.tab;
          for (const b of card.querySelectorAll('.ra-tab')) {
            b.classList.toggle('active', b === button);
            b.setAttribute('aria-selected', String(b === button));
          }
          const next = tabPanel(ctx, extras, p, memory.tab, tools);
          panel.replaceWith(next);
          panel = next;
        });
      }
    },
  };
}

// --- the tile and its pane ----------------------------------------------------------------------

function citationsRow(c, ctx, extras) {
  const parts = [c.uncited > 0 ? `${count(c.uncited, 'reference', 'references')} uncited` : '',
    c.unmatched + c.unlisted > 0 ? `${count(c.unmatched + c.unlisted, 'citation', 'citations')} missing from the list` : ''].filter(Boolean);
  const tone = c.unmatched + c.unlisted > 0 ? 'bad' : (c.uncited > 0 ? 'warn' : 'ok');
  return { key: 'citations', label: 'References in the text', verdict: parts.join(' · ') || 'Every reference is cited, and every citation is in the list', tone, open: checkView('citations', ctx, extras) };
}

function registriesRow(ctx, extras, c) {
  const refs = extras.lookups.references;
  const progress = refs.progress();
  const label = 'References in Crossref & OpenAlex';
  if (progress) return { key: 'registries', label, verdict: `Checking the references… ${progress.done} of ${progress.total}`, tone: 'info', open: null };
  if (!refs.get()) {
    return {
      key: 'registries', label, verdict: 'Not checked yet', tone: 'info', open: null,
      action: { label: 'Check in Crossref & OpenAlex', busy: 'Checking…', title: 'Sends each reference as the list prints it (or only its DOI) — nothing from the manuscript’s text', run: () => refs.check() },
    };
  }
  const parts = [c.retracted > 0 ? `${c.retracted} retracted` : '', c.notfound > 0 ? `${count(c.notfound, 'reference', 'references')} with no record found` : '',
    c.details > 0 ? `${count(c.details, 'reference', 'references')} with details that differ` : ''].filter(Boolean);
  const tone = c.retracted + c.notfound > 0 ? 'bad' : (c.details > 0 ? 'warn' : 'ok');
  return { key: 'registries', label, verdict: parts.join(' · ') || 'Every reference has a matching record', tone, open: checkView('registries', ctx, extras) };
}

function patternsRow(ctx, extras) {
  const p = patternsOf(ctx, extras);
  if (p.coverage.matched === 0) return null;
  const n = patternNotes(p, { year: extras.year?.() }).length;
  return {
    key: 'patterns', label: 'Patterns', tone: n > 0 ? 'info' : 'ok', open: patternsView(ctx, extras),
    verdict: n > 0 ? `${n} ${n === 1 ? 'thing stands' : 'things stand'} out in the authors, years or sources` : 'Nothing stands out in the authors, years or sources',
  };
}

const REGISTRY_FACETS = ['verified', 'details', 'notfound', 'retracted'];

export const referencesTile = {
  key: 'references',
  label: 'References',
  description: 'The reference list and its citations in the text — what is never cited, citations with no entry — and each reference checked in Crossref and OpenAlex (does it exist, is it retracted); only the reference as printed is sent.',
  tile(ctx, { lookups } = {}) {
    const refs = refsOf(ctx);
    const entries = entriesOf(ctx);
    let issues = 0;
    if (refs?.available) issues = entries.length > 0 ? entries.filter((r) => !(Number(r.cited) > 0)).length : list(refs.uncited).length;
    const face = { value: typeof ctx.counts?.references === 'number' ? ctx.counts.references : null, issues };
    const record = lookups?.references?.get() ?? null;
    const m = referenceMeter(entries, record);
    if (m.n > 0 && m.checked > 0) face.meter = { ok: (m.clean / m.checked) * 100, mid: (m.attention / m.checked) * 100, bad: (m.critical / m.checked) * 100, text: m.text };
    return face;
  },
  pane: {
    title: 'References',
    count: (ctx) => ctx.counts?.references ?? null,
    about: 'REFERENCE COUNT counts the reference list against a typical journal’s limit. REFERENCES IN THE TEXT matches each entry of the list to its citations in the text, and each citation to an entry. REFERENCES IN CROSSREF & OPENALEX looks each entry up, as the list prints it, in those open registries of scholarly works (books and reports are often not indexed). PATTERNS shows which authors, years and sources the list leans on.',
    empty(ctx) {
      const refs = refsOf(ctx);
      if (!refs?.available) return 'Citation usage couldn’t be verified for this manuscript (the structure service couldn’t link the in-text citations).';
      if (entriesOf(ctx).length === 0) return 'Reference details aren’t stored for this manuscript (it was analyzed with an earlier version). Analyze it again to load them.';
      return null;
    },
    areas(ctx, extras) {
      const record = extras.lookups?.references?.get() ?? null;
      const c = referenceCounts(ctx, record);
      const rows = [citationsRow(c, ctx, extras)];
      if (extras.lookups?.references) {
        rows.push(registriesRow(ctx, extras, c));
        if (record && !extras.lookups.references.progress()) {
          const patterns = patternsRow(ctx, extras);
          if (patterns) rows.push(patterns);
        }
      }
      return rows;
    },
    initialView(ctx, facet, extras) {
      if (['cited', 'uncited', 'unmatched'].includes(facet)) return checkView('citations', ctx, extras, facet);
      const refs = extras.lookups?.references;
      if (REGISTRY_FACETS.includes(facet) && refs?.get() && !refs.progress()) return checkView('registries', ctx, extras, facet);
      return null;
    },
  },
};
