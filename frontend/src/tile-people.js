// The Authors and Affiliations tiles and their panes: each author of the title page as the
// registries found them (OpenAlex, the ORCID registry, Semantic Scholar) and whether a printed
// ORCID iD is theirs; each affiliation with the authors linked to it and its ROR record.
import { html } from './html.js';
import { icon } from './icons.js';
import { groupNumber, plural } from './limits.js';
import { OUTSIDE_LINKS, webHref } from './outside-links.js';
import { elementOf, onActivate, outcomeFilter, statChip } from './results-blocks.js';
import { isPlainObject } from './storage.js';

const list = (v) => (Array.isArray(v) ? v : []);
const text = (v) => (typeof v === 'string' ? v.trim() : '');
const count = (n, one, many) => `${n} ${plural(n, one, many)}`;
const capital = (s) => s.charAt(0).toUpperCase() + s.slice(1);
const query = (params) => new URLSearchParams(params).toString();

// --- states -------------------------------------------------------------------------------------

export const AUTHOR_STATES = {
  none: {
    label: 'Not found', tone: 'no', icon: 'x-circle-fill', text: 'Not found in any research database', hint: 'In no research database',
    note: 'No research database has a researcher of this name. Common for someone who has not published yet, or whose name is spelled differently elsewhere; not by itself a sign of a made-up name.',
  },
  many: {
    label: 'Several matches', tone: 'blue', icon: 'people-fill', text: 'Several researchers have this name', hint: 'Several researchers have this name',
    note: 'Several researchers have this name, and the institution the manuscript lists does not tell which one this is.',
  },
  error: {
    label: 'Not checked', tone: 'muted', icon: 'dash-circle-fill', text: 'Not checked: a database did not answer', hint: 'A database did not answer',
    note: 'A database did not answer, and the others did not find the name. It is looked up again next time.',
  },
  name: {
    label: 'Possible match', tone: 'unclear', icon: 'question-circle-fill', text: 'Possible match: found by name, not at their institution', hint: 'Found by name, not at their institution',
    note: 'One researcher of this name was found, but not at the institution the manuscript lists, so it may be someone else with the same name.',
  },
  inst: {
    label: 'Verified', tone: 'yes', icon: 'check-circle-fill', text: 'Verified at their institution', hint: 'Found at the institution the manuscript lists',
    note: 'A researcher of this name was found at the institution the manuscript lists for them.',
  },
  orcid: {
    label: 'Verified by ORCID', tone: 'yes', icon: 'patch-check-fill', text: 'Verified by the ORCID iD in the manuscript', hint: 'The printed ORCID iD is registered to them',
    note: 'The manuscript prints an ORCID iD for the author, and the ORCID registry has it under this name.',
  },
};
const AUTHOR_FACETS = ['inst', 'orcid', 'name', 'many', 'none', 'error'];
const ORCID_FLAG = {
  key: 'orcidflag', label: 'Wrong ORCID iD', tone: 'no', icon: 'exclamation-octagon-fill', separate: true,
  hint: 'The printed iD is someone else’s, or not valid',
  note: 'The manuscript prints an ORCID iD for these authors that is registered to someone else, not registered at all, or not a valid iD.',
};
const STATE_COLOURS = { orcid: '--green', inst: '--teal', name: '--gold', many: '--chart-blue', none: '--danger' };
const VERDICT_TONES = { orcid: 'ok', inst: 'ok', name: 'warn', none: 'bad', many: 'info', error: 'info' };

const PRINTED = {
  confirmed: ['Registered to this author', 'ok'],
  other: ['Registered to someone else', 'bad'],
  unregistered: ['Not registered: the ORCID registry has no record of this iD', 'bad'],
  invalid: ['Not a valid ORCID iD: its check digit does not agree', 'bad'],
  private: ['Registered, but the record keeps its name private', 'info'],
  error: ['Not checked: the ORCID registry did not answer', 'info'],
};
const FLAGGED = new Set(['other', 'unregistered', 'invalid']);

const REGISTRIES = [['openalex', 'OpenAlex'], ['orcid', 'ORCID'], ['semanticscholar', 'Semantic Scholar']];
const registryName = (key) => REGISTRIES.find(([k]) => k === key)?.[1] ?? String(key ?? '');
const ASKED_WORDS = {
  orcid: 'verified by the ORCID iD', institution: 'verified at their institution', name: 'possible match, by name only',
  shared: 'several matches', none: 'not found', error: 'did not answer',
};

// The author's state, from their answer: first rule that applies.
export function authorState(answer) {
  if (!isPlainObject(answer) || answer.none) return 'none';
  if (answer.error) return 'error';
  if (answer.ambiguous) return 'many';
  if (answer.match === 'orcid') return 'orcid';
  if (answer.match === 'institution') return 'inst';
  return 'name';
}

export const orcidFlagged = (answer) => FLAGGED.has(answer?.printed?.status);

export const AFFILIATION_STATES = {
  differs: {
    label: 'Name printed differently', short: 'printed differently', tone: 'unclear', verdict: 'warn', icon: 'exclamation-triangle-fill',
    text: 'Name printed differently from the registry',
    note: 'ROR found the institution, but none of its registered names is printed in the affiliation: compare the spelling. A difference does not necessarily mean an error.',
  },
  unmatched: {
    label: 'No confident ROR match', short: 'no confident match', tone: 'blue', verdict: 'info', icon: 'question-circle-fill', text: 'No confident match in ROR',
    note: 'ROR could not confidently match the full affiliation. Department names, spelling variants or several institutions in one affiliation can make matching difficult, so this does not mean the affiliation is incorrect. Check any suggested institution against the institution’s preferred name; keep the department details if they are accurate.',
  },
  error: {
    label: 'ROR not checked', short: 'not checked', tone: 'muted', verdict: 'info', icon: 'dash-circle-fill', text: 'Not checked: ROR did not answer',
    note: 'ROR could not be reached for these affiliations; they are checked again with the next analysis.',
  },
  named: {
    label: 'Registered name printed', short: 'registered name', tone: 'yes', verdict: 'ok', icon: 'check-circle-fill', text: 'Registered name printed', note: '',
  },
};
const AFFILIATION_ORDER = ['named', 'differs', 'unmatched', 'error'];

export function affiliationState(result) {
  if (!isPlainObject(result) || result.status === 'error') return 'error';
  if (result.status === 'matched') return result.namePresent ? 'named' : 'differs';
  return 'unmatched';
}

const PART_SCORES = [
  [3, /universit/i],
  [2, /institut|hospital|college|school of|centre|center|clinic|foundation/i],
  [0, /department|division|unit|laborator|faculty|group/i],
];

// The part of an affiliation entry that names the institution.
export function institutionPart(entry) {
  const parts = String(entry ?? '').split(/[;,]/).map((p) => p.trim()).filter(Boolean);
  let best = '';
  let bestScore = -1;
  for (const part of parts) {
    const score = PART_SCORES.find(([, re]) => re.test(part))?.[0] ?? 1;
    if (score > bestScore) [best, bestScore] = [part, score];
  }
  return best;
}

const MARKER = /^[0-9*†‡§a-z]{1,2}[.)]?\s+/u;
export const withoutMarker = (entry) => text(entry).replace(MARKER, '');

// --- the cross-check's authors ------------------------------------------------------------------

const peopleOf = (ctx) => ctx.crosscheck?.authors ?? null;
const authorsOf = (ctx) => list(peopleOf(ctx)?.authors).filter((a) => isPlainObject(a));
// Empty entries are left out, as the affiliation check leaves them out, so results line up.
const entriesOf = (ctx) => list(peopleOf(ctx)?.affiliations).filter((e) => text(e) !== '');
const agreed = (ctx) => Boolean(peopleOf(ctx)?.verified);
const ownEntries = (author) => list(author?.affiliations).map(text).filter(Boolean);

// Each entry with its index, the names linked to it, and its ROR result and state.
export function affiliationItems(ctx, record) {
  const authors = authorsOf(ctx);
  return entriesOf(ctx).map((entry, index) => {
    const names = authors.filter((a) => ownEntries(a).includes(entry.trim())).map((a) => text(a.name));
    const result = record ? list(record.results)[index] ?? null : null;
    return { entry, index, names, noAuthor: agreed(ctx) && names.length === 0, result, state: record ? affiliationState(result) : null };
  });
}

const unlinked = (ctx) => ({
  authors: authorsOf(ctx).filter((a) => ownEntries(a).length === 0).length,
  entries: affiliationItems(ctx, null).filter((i) => i.names.length === 0).length,
});

export function linksVerdict(ctx) {
  const authors = authorsOf(ctx);
  const entries = entriesOf(ctx);
  const lack = unlinked(ctx);
  if (lack.authors === 0 && lack.entries === 0 && authors.length > 0 && entries.length > 0) {
    if (authors.length === 1) return { tone: 'ok', text: `The author has an affiliation${entries.length > 1 ? `, and all ${entries.length} affiliations are theirs` : ''}` };
    return { tone: 'ok', text: 'Every author has an affiliation, and every affiliation belongs to an author' };
  }
  if (!agreed(ctx)) return { tone: 'info', text: `${count(entries.length, 'affiliation', 'affiliations')} and ${count(authors.length, 'author', 'authors')}, as read from the title page` };
  const parts = [];
  if (lack.entries > 0) parts.push(`${lack.entries} ${plural(lack.entries, 'affiliation is', 'affiliations are')} not linked to any author`);
  if (lack.authors > 0) {
    parts.push(lack.authors === authors.length ? 'no author has an affiliation listed' : `${lack.authors} ${plural(lack.authors, 'author has', 'authors have')} no affiliation listed`);
  }
  return { tone: 'warn', text: capital(parts.join(', and ')) };
}

// Per state, how many of the record's answers are in it.
function authorTally(record) {
  const t = { orcid: 0, inst: 0, name: 0, many: 0, none: 0, error: 0 };
  for (const answer of list(record?.results)) t[authorState(answer)] += 1;
  return t;
}

const answerOf = (record, author) => {
  if (!record) return null;
  const i = list(record.names).indexOf(text(author.name));
  return i < 0 ? null : list(record.results)[i] ?? null;
};

// --- the Authors pane ---------------------------------------------------------------------------

const FOUND_ONE = new Set(['orcid', 'inst', 'name']);

const worksText = (answer) => `${groupNumber(answer.works)} ${answer.registry === 'semanticscholar' ? 'papers' : 'works'}`;

function recordSummary(answer) {
  const registry = registryName(answer.registry);
  if (Number.isFinite(answer.works)) return `${registry} · ${worksText(answer)}`;
  if (text(answer.institution)) return `${registry} · ${text(answer.institution)}`;
  return `${registry} record`;
}

const cleanName = (name) => text(name).replace(/[*†‡§¶#\d]/gu, '').replace(/\s+/g, ' ').trim();
const orcidHref = (id) => (/^\d{4}-\d{4}-\d{4}-\d{3}[\dX]$/.test(text(id)) ? `${OUTSIDE_LINKS.orcidRecord}${text(id)}` : null);
const bareOrcid = (v) => text(v).replace(/^https?:\/\/orcid\.org\//i, '');

// The outside links of an author view.
export function authorLinks(author, answer, state) {
  const links = [];
  const printed = answer?.printed;
  const printedId = bareOrcid(printed?.orcid);
  if (printedId && !['invalid', 'unregistered'].includes(printed?.status) && printedId !== bareOrcid(answer?.orcid)) {
    const href = orcidHref(printedId);
    if (href) links.push({ key: 'printed', label: 'Printed ORCID iD', href, tip: `The record of the ORCID iD the manuscript prints: ${printedId}` });
  }
  const name = cleanName(author.name);
  if (state === 'many' || state === 'none') {
    links.push({ key: 'openalex', label: 'Search OpenAlex', href: `${OUTSIDE_LINKS.openalexAuthors}?${query({ page: '1', filter: `default.search:${name}` })}`, tip: 'Everyone of this name in OpenAlex' });
    links.push({ key: 'orcid', label: 'Search ORCID', href: `${OUTSIDE_LINKS.orcidSearch}?${query({ searchQuery: name })}`, tip: 'Everyone of this name in the ORCID registry' });
  }
  const first = ownEntries(author)[0];
  const part = first ? institutionPart(first) : '';
  if (first) {
    links.push({
      key: 'web', label: `Google, with ${part}`, href: `${OUTSIDE_LINKS.webSearch}?${query({ q: `${name} ${part}`.trim() })}`,
      tip: 'A Google search for this name at this institution — the author’s profile pages usually come first, and it tells namesakes apart',
    });
  }
  return links;
}

const outLink = (l, cls = 'au-link') => html`<a class="${cls}" data-link="${l.key}" href="${l.href}" target="_blank" rel="noopener noreferrer" data-tip="${l.tip}">${l.label}</a>`;
const verdictLine = (tone, words) => html`<p class="au-verdict${{ ok: '', warn: ' is-over', bad: ' is-bad', info: ' is-info' }[tone] ?? ''}"><span>${words}</span></p>`;

function stateSentence(state, answer) {
  const registry = registryName(answer?.registry);
  const institution = text(answer?.institution);
  return {
    orcid: 'The ORCID iD the manuscript prints for them is registered under this name.',
    inst: institution
      ? `${registry} has a researcher of this name at ${institution}, an institution the manuscript lists for them.`
      : `${registry} has a researcher of this name at an institution the manuscript lists for them.`,
    name: `${registry} has one researcher of this name, but not at an institution the manuscript lists for them, so it may be someone else with the same name.`,
    many: `${answer?.candidates ?? 'Several'} researchers in ${registry} have this name, and the institution the manuscript lists does not tell which one this is.`,
    none: 'No research database has a researcher of this name. That is common for someone who has not published yet, and not by itself a warning sign.',
    error: 'A database did not answer, so the name could not be checked; it is looked up again next time.',
  }[state];
}

function matchedHow(state, answer) {
  if (!FOUND_ONE.has(state)) return '';
  const registry = registryName(answer.registry);
  if (answer.match === 'orcid') return 'The record carries the ORCID iD the manuscript prints for this author.';
  if (answer.match === 'institution') return `The record’s institution, ${text(answer.institution)}, is named in the manuscript’s affiliation for this author.`;
  return `It is the only ${registry} record of this name; none of its institutions is named in the manuscript’s affiliation for this author.`;
}

function recordBlock(answer) {
  const registry = registryName(answer.registry);
  const href = webHref(answer.id);
  const stats = [
    Number.isFinite(answer.works) ? worksText(answer) : '',
    Number.isFinite(answer.citations) ? `${groupNumber(answer.citations)} citations` : '',
  ].filter(Boolean).join(' · ');
  const inner = html`<span class="au-rec-kind">${registry} record</span><span class="au-rec-name">${text(answer.display_name)}</span>${stats ? html`<span class="au-rec-stats">${stats}</span>` : ''}`;
  const orcid = orcidHref(bareOrcid(answer.orcid));
  return html`<div class="au-record">${href ? html`<a class="au-rec" href="${href}" target="_blank" rel="noopener noreferrer" data-tip="Open the ${registry} record of ${text(answer.display_name)}">${inner}</a>` : html`<div class="au-rec">${inner}</div>`}
${orcid ? html`<p class="au-fact">ORCID iD <a href="${orcid}" target="_blank" rel="noopener noreferrer" data-tip="Open the ORCID record">${bareOrcid(answer.orcid)}</a></p>` : ''}</div>`;
}

const findName = (tools, words) => tools.jumpMention?.({ snippet: words, page: 1 });

function authorView(author, answer, looked) {
  const name = text(author.name);
  return {
    title: name,
    build(body, tools) {
      const state = looked ? authorState(answer) : null;
      const s = state ? AUTHOR_STATES[state] : null;
      const parts = [html`<section class="au-sec author-lookup"><div class="au-sec-label">Author profile lookup</div>${s
        ? html`${verdictLine(VERDICT_TONES[state], s.label)}<p class="author-sentence">${stateSentence(state, answer)}</p>`
        : html`<p class="author-sentence">Not looked up yet</p>`}</section>`];
      if (s && FOUND_ONE.has(state)) parts.push(recordBlock(answer));
      if (s) {
        const asked = isPlainObject(answer?.asked) ? answer.asked : null;
        parts.push(html`<details class="au-how"><summary>${FOUND_ONE.has(state) ? 'How it was matched' : 'How it was looked up'}</summary>
${matchedHow(state, answer) ? html`<p>${matchedHow(state, answer)}</p>` : ''}${asked ? html`<p>Searched in this order; a database is asked only when the one before it did not find the author at their institution.</p>
<ul class="au-asked">${REGISTRIES.map(([key, label]) => html`<li data-registry="${key}"><b>${label}</b> ${key in asked ? ASKED_WORDS[asked[key]] ?? String(asked[key]) : 'not asked: already found'}</li>`)}</ul>` : ''}</details>`);
      }
      const printed = answer?.printed;
      if (isPlainObject(printed) && PRINTED[printed.status]) {
        const [words, tone] = PRINTED[printed.status];
        const said = printed.status === 'other' && text(printed.name) ? `Registered to ${text(printed.name)}, not to this author` : words;
        parts.push(html`<section class="au-sec author-printed"><div class="au-sec-label">ORCID iD in the manuscript</div>${verdictLine(tone, said)}<p class="author-printed-id">${bareOrcid(printed.orcid)}</p></section>`);
      }
      const links = authorLinks(author, answer, state);
      parts.push(html`<div class="au-links"><button type="button" class="btn btn-sm au-show" data-tip="Show the name on the title page"${tools.jumpMention ? '' : html` disabled`}>Show in the manuscript</button>${links.map((l) => outLink(l))}</div>`);
      for (const p of parts) body.append(elementOf(p));
      body.querySelector('.au-show')?.addEventListener('click', () => findName(tools, name));
    },
  };
}

function authorRow(author, answer, looked, tools) {
  const name = text(author.name);
  const state = looked ? authorState(answer) : null;
  const s = state ? AUTHOR_STATES[state] : null;
  const flagged = looked && orcidFlagged(answer);
  let sub = institutionPart(ownEntries(author)[0] ?? '');
  if (s) sub = FOUND_ONE.has(state) ? `${s.label} · ${recordSummary(answer)}` : s.text;
  const printedTip = flagged ? PRINTED[answer.printed.status][0] : '';
  const row = elementOf(html`<div class="usage-item author-row" data-outcome="${[state, flagged ? 'orcidflag' : ''].filter(Boolean).join(' ')}" data-state="${state ?? 'unchecked'}" style="--au-c: var(${STATE_COLOURS[state] ?? '--muted'})">
<span class="au-badge" ${s ? html`data-tip="${s.text}"` : ''}>${icon(s?.icon ?? 'people')}</span>
<div class="au-text"><div class="au-name-line"><button type="button" class="au-name" data-tip="Find this name in the manuscript"${tools.jumpMention ? '' : html` disabled`}>${name}</button>${author.corresp ? html`<span class="au-tag">Corresponding</span>` : ''}${flagged ? html`<span class="au-flag" data-tip="${printedTip}">ORCID iD</span>` : ''}</div>
<div class="au-sub">${sub}</div></div>
<button type="button" class="btn-icon au-open" data-tip="Show the author" aria-label="Show ${name}">${icon('chevron-right')}</button></div>`);
  row.querySelector('.au-name').addEventListener('click', (event) => {
    event.stopPropagation();
    findName(tools, name);
  });
  const open = () => tools.openSubView(authorView(author, answer, looked));
  row.querySelector('.au-open').addEventListener('click', (event) => {
    event.stopPropagation();
    open();
  });
  row.addEventListener('click', open);
  return row;
}

function lookupCard(body, ctx, extras, tools, redraw) {
  const controller = extras.lookups.authors;
  const names = authorsOf(ctx).map((a) => text(a.name)).filter(Boolean);
  const n = names.length;
  const busy = `Looking up ${count(n, 'name', 'names')}…`;
  const card = elementOf(html`<div class="registry-card au-lookup"><div class="au-sec-label">Author profile lookup</div>${controller.running()
    ? html`<p class="registry-note">${busy}</p>`
    : html`<p class="registry-note">Not checked yet</p><button type="button" class="btn btn-sm au-lookup-run" data-tip="Sends the ${count(n, 'author name', 'author names')}, and nothing else from the manuscript">Look up the authors</button>
<p class="registry-error" hidden></p>`}</div>`);
  const button = card.querySelector('.au-lookup-run');
  button?.addEventListener('click', async () => {
    button.disabled = true;
    button.textContent = busy;
    const line = card.querySelector('.registry-error');
    const failed = (message) => {
      button.disabled = false;
      button.textContent = 'Try again';
      line.hidden = false;
      line.textContent = 'The registries could not be reached. Check the internet connection and try again.';
      line.dataset.tip = message;
    };
    try {
      const record = await controller.check(names);
      const errors = list(record?.results).filter((a) => isPlainObject(a) && a.error);
      if (errors.length === list(record?.results).length) failed(text(errors[0]?.error));
      else redraw();
    } catch (error) {
      failed(String(error?.message ?? error));
    }
  });
  body.append(card);
}

function authorsView(ctx, extras) {
  const view = {
    title: 'Authors',
    build(body, tools) {
      const redraw = () => {
        body.replaceChildren();
        view.build(body, tools);
      };
      const record = extras.lookups?.authors?.get() ?? null;
      const authors = authorsOf(ctx);
      if (!record && extras.lookups?.authors) lookupCard(body, ctx, extras, tools, redraw);
      const rows = elementOf(html`<div class="usage-list au-list"></div>`);
      for (const author of authors) rows.append(authorRow(author, answerOf(record, author), Boolean(record), tools));
      if (record) {
        const failed = authors.filter((a) => authorState(answerOf(record, a)) === 'error').length;
        if (failed > 0) {
          const note = extras.allowanceNote?.(`${failed === 1 ? '1 author' : `${failed} authors`} could not be checked`);
          if (note) body.append(note);
        }
        const facets = [...AUTHOR_FACETS.map((key) => ({ key, ...AUTHOR_STATES[key] })), ORCID_FLAG];
        const filter = outcomeFilter(rows, { id: 'authors-profiles', facets, noun: { one: 'author', many: 'authors' }, lead: true });
        if (filter) body.append(filter);
      }
      body.append(rows);
    },
  };
  return view;
}

// --- the Affiliations pane ----------------------------------------------------------------------

function recordParts(items) {
  const c = { named: 0, differs: 0, unmatched: 0, error: 0 };
  for (const item of items) c[item.state] += 1;
  const all = items.length > 0 && c.named === items.length;
  const parts = all ? ['All with a registered name'] : [
    c.named > 0 ? `${c.named} with a registered name` : '', c.differs > 0 ? `${c.differs} printed differently` : '',
    c.unmatched > 0 ? `${c.unmatched} with no confident match` : '', c.error > 0 ? `${c.error} not checked` : '',
  ].filter(Boolean);
  return { c, text: parts.join(' · '), tone: all ? 'ok' : (c.differs > 0 ? 'warn' : 'info') };
}

const matchLine = (result) => [text(result?.name), ...list(result?.location).map(text)].filter(Boolean).join(' · ');

function affiliationSub(item, which) {
  if (which === 'links') return item.names.length > 0 ? item.names.join(', ') : 'No author linked';
  return item.result?.status === 'matched' ? matchLine(item.result) : AFFILIATION_STATES[item.state].text;
}

function affiliationView(item) {
  return {
    title: `Affiliation ${item.index + 1}`,
    build(body, tools) {
      const r = item.result;
      const s = item.state ? AFFILIATION_STATES[item.state] : null;
      let linked = verdictLine('info', 'Not linked to an author on the title page');
      if (item.names.length > 0) linked = html`${verdictLine('ok', item.names.length === 1 ? 'Linked to 1 author' : `Linked to ${item.names.length} authors`)}${item.names.map((n) => html`<p class="aff-name">${n}</p>`)}`;
      else if (item.noAuthor) linked = verdictLine('warn', 'No author is linked to this affiliation');
      const others = list(r?.names).map(text).filter((n) => n && n !== text(r?.name));
      const links = [];
      if (r?.status === 'matched' && webHref(r.id)) links.push(outLink({ key: 'ror', label: 'ROR record', href: webHref(r.id), tip: `ROR record: ${text(r.name)}` }));
      const suggestions = item.state === 'unmatched' ? list(r?.suggestions).filter((g) => webHref(g?.id)) : [];
      body.append(elementOf(html`<div class="aff-view"><p class="registry-note">The affiliation as printed on the title page, and its record in the Research Organization Registry (ROR), the open registry of research institutions, matched from the affiliation as printed.</p>
<section class="au-sec"><div class="au-sec-label">On the title page</div><p class="aff-entry">${item.entry}</p>${linked}</section>
${s ? html`<section class="au-sec aff-record"><div class="au-sec-label">Institution record</div>${verdictLine(s.verdict, s.text)}${r?.status === 'matched' ? html`<p class="aff-match">${matchLine(r)}</p>${others.length > 0 ? html`<p class="aff-also">Also registered as: ${others.join(' · ')}</p>` : ''}` : ''}${s.note ? html`<p class="registry-note">${s.note}</p>` : ''}</section>` : ''}
<div class="au-links"><button type="button" class="btn btn-sm aff-show" data-tip="Show the affiliation on the title page"${tools.jumpMention ? '' : html` disabled`}>Show in the manuscript</button>${links}${suggestions.length > 0 ? html`<span class="aff-suggested">Suggested (not certain):</span>${suggestions.map((g) => outLink({ key: 'suggestion', label: text(g.name), href: webHref(g.id), tip: `ROR record: ${text(g.name)} (a possible match)` }))}` : ''}</div></div>`));
      body.querySelector('.aff-show')?.addEventListener('click', () => tools.jumpMention?.({ snippet: withoutMarker(item.entry), page: 1 }));
    },
  };
}

const LINK_FACET = { key: 'noauthor', label: 'No author', tone: 'unclear', note: 'The title page links these affiliations to no author: link each to its authors, or remove it.' };
const LINKS_NOTE = {
  agreed: 'Each affiliation with the authors the title page links to it. An affiliation linked to no author is flagged; an author with no affiliation is on the Authors pane.',
  disagreed: 'The affiliations as read from the title page. Two readings of it did not agree on which author belongs to which affiliation, so missing links are not flagged.',
};
const RECORDS_NOTE = 'Each affiliation, as printed, is looked up in the Research Organization Registry (ROR), the open registry of research institutions. Only the affiliations are sent. A name printed differently is worth comparing; it is not necessarily an error.';

function affiliationsView(ctx, extras, which) {
  return {
    title: which === 'links' ? 'Links to authors' : 'Institution records',
    build(body, tools) {
      const record = extras.lookups?.affiliations?.get() ?? null;
      const items = affiliationItems(ctx, which === 'records' ? record : null);
      const card = elementOf(html`<div class="registry-card is-done au-overview aff-overview" data-view="${which}"></div>`);
      if (which === 'links') {
        const v = linksVerdict(ctx);
        card.append(elementOf(verdictLine(v.tone, v.text)));
        const lacking = items.filter((i) => i.noAuthor).length;
        if (lacking > 0) card.append(elementOf(html`<div class="au-stats"><span class="au-stat" data-tone="unclear" data-tip="Linked to no author"><span class="au-stat-dot"></span><b>${lacking}</b> without an author</span></div>`));
        card.append(elementOf(html`<p class="registry-note">${agreed(ctx) ? LINKS_NOTE.agreed : LINKS_NOTE.disagreed}</p>`));
      } else {
        const parts = recordParts(items);
        const total = items.length || 1;
        card.append(elementOf(html`<div class="ref-bar" role="img" aria-label="${parts.text}">${AFFILIATION_ORDER.filter((k) => parts.c[k] > 0)
          .map((k) => html`<span class="ref-bar-seg" data-seg="${k}" style="width: ${((parts.c[k] / total) * 100).toFixed(2)}%"></span>`)}</div>`));
        const stats = elementOf(html`<div class="au-stats"></div>`);
        for (const k of AFFILIATION_ORDER) {
          const chip = statChip(k, parts.c[k], AFFILIATION_STATES[k].short, AFFILIATION_STATES[k].tone, AFFILIATION_STATES[k].label);
          if (chip) stats.append(chip);
        }
        card.append(stats, elementOf(html`<p class="registry-note">${RECORDS_NOTE}</p>`));
      }
      body.append(card);
      const rows = elementOf(html`<div class="usage-list aff-list"></div>`);
      for (const item of items) {
        const sub = affiliationSub(item, which);
        const s = item.state ? AFFILIATION_STATES[item.state] : null;
        const row = elementOf(html`<div class="usage-item aff-row" role="button" tabindex="0" data-outcome="${[item.noAuthor ? 'noauthor' : '', which === 'records' ? item.state : ''].filter(Boolean).join(' ')}" aria-label="${item.entry}: ${sub}. Show the affiliation">
${which === 'records' && s ? html`<span class="aff-icon" data-tone="${s.tone}" data-tip="${s.label}">${icon(s.icon)}</span>` : ''}<div class="aff-text"><div class="pick-name">${item.entry}</div><div class="pick-sub">${sub}</div></div>${icon('chevron-right', 'pick-chev')}</div>`);
        onActivate(row, () => tools.openSubView(affiliationView(item)));
        rows.append(row);
      }
      const facets = which === 'links' ? [LINK_FACET] : AFFILIATION_ORDER.map((key) => ({ key, ...AFFILIATION_STATES[key] }));
      const filter = outcomeFilter(rows, { id: `affiliations-${which}`, facets, noun: { one: 'affiliation', many: 'affiliations' } });
      if (filter) body.append(filter);
      body.append(rows);
    },
  };
}

function recordsRow(ctx, extras) {
  const check = extras.lookups.affiliations;
  const entries = entriesOf(ctx);
  const label = 'Institution records';
  const record = check.get();
  if (record) {
    const parts = recordParts(affiliationItems(ctx, record));
    return { key: 'records', label, verdict: parts.text || 'Not checked in ROR', tone: parts.tone, open: affiliationsView(ctx, extras, 'records') };
  }
  if (check.running()) return { key: 'records', label, verdict: `Checking ${count(entries.length, 'affiliation', 'affiliations')} in ROR…`, tone: 'info', open: null };
  return {
    key: 'records', label, verdict: 'Not checked yet', tone: 'info', open: null,
    action: { label: 'Check in ROR', busy: 'Checking…', title: 'Sends each affiliation as printed — nothing else — to the Research Organization Registry', run: () => check.check(entries, true) },
  };
}

// --- the tiles ----------------------------------------------------------------------------------

const PENDING = { value: null, pending: true, pendingTitle: 'Still reading the authors from the title page; the number appears when that is done.', meter: { ok: 100, mid: 0, bad: 0 } };
const tentative = (ctx) => Boolean(peopleOf(ctx)?.available) && !agreed(ctx);

function authorMeter(ctx, lookups) {
  const controller = lookups?.authors;
  if (!controller) return { ok: 0, mid: 0, bad: 0 };
  const record = controller.get();
  const t = authorTally(record);
  const c = t.orcid + t.inst + t.name + t.many + t.none;
  if (!record || c === 0) return { ok: 0, mid: 0, bad: 0, text: 'Not looked up yet' };
  return {
    ok: ((t.orcid + t.inst) / c) * 100, mid: (t.name / c) * 100, bad: (t.none / c) * 100,
    text: `${t.orcid + t.inst + t.name} of ${c} found in research databases · ${t.orcid + t.inst} verified`,
  };
}

export const authorsTile = {
  key: 'authors',
  label: 'Authors',
  description: 'How many authors the title page lists, each looked up in OpenAlex, ORCID and Semantic Scholar to see that a researcher of the name exists, and any ORCID iD the manuscript prints checked — only the names and those iDs are sent.',
  tile(ctx, { lookups } = {}) {
    if (ctx.counts?.authorsPending) return { ...PENDING };
    const authors = authorsOf(ctx);
    const people = peopleOf(ctx);
    const lack = unlinked(ctx);
    const face = {
      value: typeof ctx.counts?.authors === 'number' ? ctx.counts.authors : null,
      tentative: tentative(ctx),
      issues: people?.available && people.verified ? lack.authors + lack.entries : 0,
    };
    if (authors.length > 0) face.note = lack.authors === 0 ? 'all affiliated' : `${authors.length - lack.authors} of ${authors.length} affiliated`;
    face.meter = authorMeter(ctx, lookups);
    return face;
  },
  pane: {
    title: 'Authors',
    count: (ctx) => (ctx.counts?.authorsPending ? null : ctx.counts?.authors ?? null),
    about: 'Each author the title page lists, looked up in OpenAlex, the ORCID registry and Semantic Scholar: does a researcher of the name exist, at the manuscript’s institution, and is an ORCID iD the manuscript prints theirs. Only the names and those iDs are sent.',
    empty: (ctx) => (!peopleOf(ctx)?.available || authorsOf(ctx).length === 0 ? 'Author details aren’t available for this manuscript.' : null),
    view: authorsView,
  },
};

export function affiliationsNote(entries) {
  if (entries.length === 0) return '';
  const head = withoutMarker(entries[0]).split(',')[0].trim();
  return entries.length > 1 ? `${head} +${entries.length - 1}` : head;
}

export const affiliationsTile = {
  key: 'affiliations',
  label: 'Affiliations',
  description: 'The affiliations, and which authors each one belongs to, each matched in the Research Organization Registry (ROR) — only the affiliation as printed is sent.',
  tile(ctx, { lookups } = {}) {
    if (ctx.counts?.authorsPending) return { ...PENDING };
    const people = peopleOf(ctx);
    const entries = entriesOf(ctx);
    const face = { value: people?.available ? entries.length : null, tentative: tentative(ctx), note: affiliationsNote(entries) };
    const controller = lookups?.affiliations;
    if (controller) {
      const record = controller.get();
      face.meter = { ok: 100, mid: 0, bad: 0 };
      if (record) {
        const results = list(record.results);
        const matched = results.filter((r) => ['named', 'differs'].includes(affiliationState(r))).length;
        face.meter.text = results.length > 0 ? `${matched} of ${results.length} ${plural(results.length, 'affiliation', 'affiliations')} matched in ROR` : 'Not checked in ROR';
      }
    }
    return face;
  },
  pane: {
    title: 'Affiliations',
    count: (ctx) => (ctx.counts?.authorsPending ? null : entriesOf(ctx).length),
    about: 'LINKS TO AUTHORS checks that every author has an affiliation and every affiliation an author, when both readings of the title page agree on who belongs where. INSTITUTION RECORDS looks each affiliation up, as printed, in the Research Organization Registry (ROR), the open registry of research institutions; only the affiliations are sent.',
    empty: (ctx) => (!peopleOf(ctx)?.available || (authorsOf(ctx).length === 0 && entriesOf(ctx).length === 0)
      ? 'Author details aren’t available for this manuscript (the structure service didn’t return a parsed author list).' : null),
    areas(ctx, extras) {
      if (entriesOf(ctx).length === 0) return [{ key: 'links', label: 'Links to authors', verdict: 'No affiliations were read from the title page', tone: 'info', open: null }];
      const v = linksVerdict(ctx);
      const rows = [{ key: 'links', label: 'Links to authors', verdict: v.text, tone: v.tone, open: affiliationsView(ctx, extras, 'links') }];
      if (extras.lookups?.affiliations) rows.push(recordsRow(ctx, extras));
      return rows;
    },
  },
};
