// The Reports window: one tab and one sheet per report with its contents beside it, and the
// sheet on show copied, printed, saved into Downloads or saved and handed to the mail program.
import { html } from './html.js';
import { icon } from './icons.js';
import { scrollBehavior } from './motion.js';
import { PRODUCT, copyText, mailtoLink, reportFileName, savedPage } from './report-export.js';
import { elementOf } from './results-blocks.js';
import { browserStorage } from './storage.js';

export const TIP_KEY = 'vt_doriv_reports_tip_v1';
const TAB_ICONS = { 'article-overview': 'grid-3x3-gap', guidelines: 'clipboard-check', 'ai-review': 'stars', comments: 'pencil' };
const CURRENT_WITHIN = 56;
const TIP_ON_TITLE = 'Put this tip away';
const TIP_OFF_TITLE = 'Show the tip: what the reports are';

const list = (v) => (Array.isArray(v) ? v : []);
const tabText = (report) => report.tab ?? report.label.replace(/ report$/, '');
const anchorOf = (report, i) => `rp-${report.id}-${i}`;
const coverDate = (date) => date.toLocaleDateString(undefined, { day: 'numeric', month: 'long', year: 'numeric' });

// --- the sheet -----------------------------------------------------------------------------------

function statsTable(rows) {
  return html`<table class="rp-table rp-stats"><thead><tr><th></th><th>Number</th><th>Against the usual limit</th></tr></thead>
<tbody>${rows.map((r) => html`<tr data-status="${r.status}"><td>${r.label}</td><td class="rp-num">${r.value ?? '—'}</td><td>${r.note}</td></tr>`)}</tbody></table>`;
}

function table({ columns, rows }) {
  if (list(rows).length === 0) return html`<p class="rp-muted">Nothing to list.</p>`;
  return html`<table class="rp-table"><thead><tr>${columns.map((c) => html`<th>${c}</th>`)}</tr></thead>
<tbody>${rows.map((row) => html`<tr>${row.map((cell) => html`<td>${cell}</td>`)}</tr>`)}</tbody></table>`;
}

const groupsBlock = (groups) => groups.map((g) => html`<h3>${g.label} <span class="rp-count">(${g.findings.length})</span></h3>
<ul class="rp-groups">${g.findings.map((f) => html`<li>${f.text}</li>`)}</ul>`);

function evidenceBlock(evidence, canLocate) {
  if (!evidence?.quote) return '';
  return html`<div class="rp-evidence-wrap"><p class="rp-evidence-head">In the manuscript${evidence.where ? ` · ${evidence.where}` : ''}</p>
<blockquote class="rp-evidence">${evidence.quote}</blockquote>${canLocate ? html`<button type="button" class="btn-ghost btn-sm rp-locate" data-noexport data-quote="${evidence.quote}">Show this passage in the manuscript</button>` : ''}</div>`;
}

function guideItem(item, canLocate) {
  const head = item.id ? `${item.id} · ${item.label}` : item.label;
  return html`<li class="rp-item" data-status="${item.status ?? ''}"><div class="rp-item-head"><span>${head}</span>${item.statusLabel ? html`<span class="rp-item-status">${item.statusLabel}</span>` : ''}</div>
${item.requirement && item.requirement !== item.label ? html`<p class="rp-requirement">${item.requirement}</p>` : ''}${item.note ? html`<p>${item.note}</p>` : ''}${item.respond ? html`<p class="rp-respond"><b>How to respond:</b> ${item.respond}</p>` : ''}${evidenceBlock(item.evidence, canLocate)}${item.source ? html`<p class="rp-source">Guideline wording: “${item.source}”</p>` : ''}</li>`;
}

// A new heading and numbered list whenever the items' section changes.
function guideItems(items, canLocate) {
  const runs = [];
  for (const item of items) {
    if (runs.length === 0 || runs.at(-1).section !== (item.section ?? '')) runs.push({ section: item.section ?? '', items: [] });
    runs.at(-1).items.push(item);
  }
  return runs.map((run) => html`${run.section ? html`<h3>${run.section}</h3>` : ''}<ol class="rp-items">${run.items.map((i) => guideItem(i, canLocate))}</ol>`);
}

const passagesBlock = (passages) => html`<ul class="rp-passages">${passages.map((p) => html`<li><blockquote class="rp-quote">${p.quote}</blockquote>
${p.meta || p.page ? html`<p class="rp-meta">${[p.meta, p.page].filter(Boolean).join(' · ')}</p>` : ''}${p.comment ? html`<p>${p.comment}</p>` : ''}</li>`)}</ul>`;

// A section heading when an item's section changes, never for "General".
function answersBlock(answers) {
  let section = null;
  return html`<div class="rp-answers">${answers.map((a) => {
    const heading = a.section !== section && a.section && a.section !== 'General';
    section = a.section;
    return html`${heading ? html`<p class="rp-answer-section">${a.section}</p>` : ''}<p class="rp-question">${a.question}</p><p class="rp-answer">${a.answer}</p>`;
  })}</div>`;
}

function sectionMarkup(report, section, i, canLocate) {
  const paragraphs = list(section.paragraphs).filter((p) => p);
  return html`<section class="rp-section" id="${anchorOf(report, i)}" tabindex="-1"><h2>${i + 1}. ${section.title}</h2>
${section.lead ? html`<p class="rp-lead">${section.lead}</p>` : ''}${section.stats ? statsTable(section.stats) : ''}${paragraphs.map((p) => html`<p>${p}</p>`)}${section.text ? html`<p class="rp-text">${section.text}</p>` : ''}${section.table && !section.stats ? table(section.table) : ''}${section.groups ? groupsBlock(section.groups) : ''}${section.guideItems ? guideItems(section.guideItems, canLocate) : ''}${section.passages ? passagesBlock(section.passages) : ''}${section.answers ? answersBlock(section.answers) : ''}${section.footnote ? html`<p class="rp-footnote">${section.footnote}</p>` : ''}</section>`;
}

export function sheetMarkup(report, { title, date, canLocate }) {
  return html`<article class="rp-sheet" data-report="${report.id}"><header class="rp-cover"><div class="rp-cover-line"><span class="rp-kicker">${report.label}</span><span class="rp-credit">Generated inside<br><span class="rp-product">${PRODUCT}</span></span></div>
<h1 class="rp-doc-title">${title || 'Untitled manuscript'}</h1><p class="rp-date">Generated ${coverDate(date)}</p></header>
<section class="rp-purpose"><h2>Purpose of this report</h2><p>${report.purpose}</p></section>
${report.sections.map((s, i) => sectionMarkup(report, s, i, canLocate))}</article>`;
}

// Level-1 links at the top; level-2 ones under the last top entry, or under their group's heading.
function contentsOf(report) {
  const nav = elementOf(html`<nav class="rp-nav" aria-label="Contents" data-noexport><p class="rp-nav-title">Contents</p><ul class="rp-nav-list"></ul></nav>`);
  const top = nav.querySelector('ul');
  let last = null;
  let group = null;
  let groupList = null;
  report.sections.forEach((section, i) => {
    const label = section.nav?.label ?? section.title;
    const link = elementOf(html`<li><a class="rp-nav-link" href="#${anchorOf(report, i)}" data-target="${anchorOf(report, i)}">${label}</a></li>`);
    const level2 = section.nav?.level === 2;
    if (!level2) {
      top.append(link);
      last = link;
      group = null;
    } else if (section.nav.group) {
      if (section.nav.group !== group) {
        group = section.nav.group;
        const heading = elementOf(html`<li class="rp-nav-group"><span class="rp-nav-group-label">${group}</span><ul></ul></li>`);
        top.append(heading);
        groupList = heading.querySelector('ul');
      }
      groupList.append(link);
    } else if (last) {
      (last.querySelector('ul') ?? last.appendChild(document.createElement('ul'))).append(link);
    } else top.append(link);
  });
  return nav;
}

// --- the window --------------------------------------------------------------------------------

export function createReportsWindow({
  els, saveExport = null, openUrl = null, locateQuote = null, storage = browserStorage(), now = () => new Date(),
}) {
  const modal = els.issuesModal;
  const body = els.issuesBody;
  const tip = document.getElementById('reportsTip');
  const tipToggle = document.getElementById('reportsTipToggle');
  let reports = [];
  let title = '';
  let selected = null;
  let onScroll = null;

  const isOpen = () => !modal.hidden;
  const status = (message) => {
    els.issuesStatus.textContent = message;
  };
  const shownReport = () => reports.find((r) => r.id === selected) ?? null;
  const shownSheet = () => body.querySelector(`.rp-layout[data-report="${CSS.escape(selected ?? '')}"] .rp-sheet`);

  function markCurrent() {
    const pane = shownSheet()?.parentElement;
    if (!pane) return;
    const top = body.getBoundingClientRect().top;
    const sections = [...pane.querySelectorAll('.rp-section')];
    const current = sections.filter((s) => s.getBoundingClientRect().top - top <= CURRENT_WITHIN).at(-1) ?? sections[0];
    for (const link of pane.querySelectorAll('.rp-nav-link')) {
      const on = link.dataset.target === current?.id;
      link.classList.toggle('is-current', on);
      if (on) link.setAttribute('aria-current', 'true');
      else link.removeAttribute('aria-current');
    }
  }

  function select(id) {
    selected = id;
    for (const tab of els.reportsTabs.querySelectorAll('[role="tab"]')) {
      const on = tab.dataset.report === id;
      tab.setAttribute('aria-selected', String(on));
      tab.tabIndex = on ? 0 : -1;
      tab.classList.toggle('active', on);
    }
    for (const pane of body.querySelectorAll('.rp-layout')) pane.hidden = pane.dataset.report !== id;
    els.reportsScope.textContent = shownReport()?.label ?? '';
    body.scrollTop = 0;
    status('');
    markCurrent();
  }

  function paneOf(report) {
    const pane = elementOf(html`<div class="rp-layout" role="tabpanel" id="rp-pane-${report.id}" data-report="${report.id}" aria-label="${report.label}" hidden></div>`);
    pane.append(contentsOf(report), elementOf(sheetMarkup(report, { title, date: now(), canLocate: typeof locateQuote === 'function' })));
    return pane;
  }

  function drawTabs() {
    els.reportsTabs.replaceChildren(...reports.map((report) => elementOf(html`<button type="button" role="tab" class="rp-tab" data-report="${report.id}" aria-controls="rp-pane-${report.id}">${icon(TAB_ICONS[report.id] ?? 'file-earmark-text')}<span>${tabText(report)}</span></button>`)));
  }

  function open(manuscriptTitle, given, initial = null) {
    if (onScroll) body.removeEventListener('scroll', onScroll);
    reports = list(given);
    title = String(manuscriptTitle ?? '');
    drawTabs();
    body.replaceChildren(...reports.map(paneOf));
    modal.hidden = false;
    els.issuesBackdrop.hidden = false;
    drawTip();
    const has = (id) => reports.some((r) => r.id === id);
    select([initial, selected].find(has) ?? reports[0]?.id ?? null);
    onScroll = () => markCurrent();
    body.addEventListener('scroll', onScroll, { passive: true });
  }

  function close() {
    modal.hidden = true;
    els.issuesBackdrop.hidden = true;
    document.body.classList.remove('printing-report');
  }

  // --- tip --------------------------------------------------------------------------------------

  const tipOn = () => {
    try {
      return storage?.getItem(TIP_KEY) === 'on';
    } catch {
      return false;
    }
  };
  function setTip(on) {
    try {
      storage?.setItem(TIP_KEY, on ? 'on' : 'off');
    } catch {
      // the tip keeps its state for this window only
    }
    drawTip(on);
  }
  function drawTip(on = tipOn()) {
    if (!tip || !tipToggle) return;
    tip.hidden = !on;
    tipToggle.setAttribute('aria-pressed', String(on));
    tipToggle.title = on ? TIP_ON_TITLE : TIP_OFF_TITLE;
  }
  tipToggle?.addEventListener('click', () => setTip(tip.hidden));
  tip?.querySelector('.pane-note-ok')?.addEventListener('click', () => setTip(false));

  // --- export -----------------------------------------------------------------------------------

  async function copy() {
    const report = shownReport();
    const sheet = shownSheet();
    if (!report || !sheet) return;
    try {
      await navigator.clipboard.writeText(copyText(sheet.innerText));
      status(`${report.label} copied.`);
    } catch {
      status('The report could not be copied.');
    }
  }

  function print() {
    if (!shownSheet()) return;
    document.body.classList.add('printing-report');
    addEventListener('afterprint', () => document.body.classList.remove('printing-report'), { once: true });
    window.print();
  }

  // Saves the sheet on show; answers the path written, or null with the failure in the status line.
  async function save() {
    const report = shownReport();
    const sheet = shownSheet();
    if (!report || !sheet) return null;
    try {
      if (typeof saveExport !== 'function') throw new Error('Saving is not available here.');
      return String(await saveExport(reportFileName(report.label, title), savedPage(sheet, { label: report.label, title })));
    } catch (error) {
      status(`Could not save: ${error?.message ?? error}`);
      return null;
    }
  }

  async function download() {
    const path = await save();
    if (path !== null) status(`Saved to ${path}`);
  }

  async function email() {
    const report = shownReport();
    const path = await save();
    if (path === null) return;
    try {
      if (typeof openUrl !== 'function') throw new Error('no opener');
      await openUrl(mailtoLink({ label: report.label, title, path }));
      status(`Saved to ${path}. Attach it to the email that opened.`);
    } catch {
      status(`Saved to ${path}. Your email app could not be opened; attach the file to a new email.`);
    }
  }

  // --- wiring -----------------------------------------------------------------------------------

  els.reportsTabs.addEventListener('click', (event) => {
    const tab = event.target instanceof Element ? event.target.closest('[role="tab"]') : null;
    if (tab) select(tab.dataset.report);
  });
  els.reportsTabs.addEventListener('keydown', (event) => {
    const at = reports.findIndex((r) => r.id === selected);
    const n = reports.length;
    const to = { ArrowLeft: (at - 1 + n) % n, ArrowRight: (at + 1) % n, Home: 0, End: n - 1 }[event.key];
    if (to === undefined || n === 0) return;
    event.preventDefault();
    select(reports[to].id);
    els.reportsTabs.querySelector(`[data-report="${CSS.escape(reports[to].id)}"]`)?.focus();
  });
  body.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    const link = target?.closest('.rp-nav-link');
    if (link) {
      event.preventDefault();
      const section = document.getElementById(link.dataset.target);
      section?.scrollIntoView({ behavior: scrollBehavior(), block: 'start' });
      section?.focus({ preventScroll: true });
      return;
    }
    const locate = target?.closest('.rp-locate');
    if (locate) {
      close();
      locateQuote(locate.dataset.quote);
    }
  });
  els.issuesCopy.addEventListener('click', copy);
  els.issuesSavePdf.addEventListener('click', print);
  els.reportsDownload.addEventListener('click', download);
  els.reportsEmail.addEventListener('click', email);
  els.issuesClose.addEventListener('click', close);
  els.issuesBackdrop.addEventListener('click', close);
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || !isOpen() || event.defaultPrevented) return;
    if (document.querySelector('.confirm-modal')) return;
    event.preventDefault(); // the results panel beneath stays open
    close();
  });
  els.reportsScope.setAttribute('aria-live', 'polite');

  return { open, close, isOpen };
}
