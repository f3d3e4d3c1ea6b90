// The Counts place and the results panel: the count tiles and the review summary of the open
// manuscript, and the panel that slides over the right pane with a stack of views.
import { commentStores, readerMaterial } from './comment-stores.js';
import { drawTiles, tileModel } from './count-tiles.js';
import { html, setHtml } from './html.js';
import { issueGroups } from './issue-list.js';
import { onJournalSectionsChange, withJournalSections } from './journal-sections.js';
import { limitSection, limitView } from './limit-view.js';
import { countLabel, groupNumber, limitSentence, onLimitsChange } from './limits.js';
import { prefersReducedMotion } from './motion.js';
import { elementOf, emptyNote, linkArea } from './results-blocks.js';
import { createReviewSummary, issueView } from './review-summary.js';
import { displayEntries, displayPane, figuresTile, tablesTile } from './tile-display.js';
import { createTileHost } from './tile-host.js';
import { keywordsTile } from './tile-keywords.js';
import { abstractTile, bodyTile } from './tile-length.js';
import { createLookups } from './lookups.js';
import { checkedFold, findingItem } from './number-findings.js';
import { affiliationsTile, authorsTile } from './tile-people.js';
import { referencesTile } from './tile-references.js';
import {
  aiReviewReport, articleOverviewReport, commentsReport, guidelineWording, guidelinesReport,
} from './report-documents.js';
import { createReportsWindow } from './reports-window.js';

const TILES = [authorsTile, affiliationsTile, abstractTile, bodyTile, referencesTile, keywordsTile, tablesTile, figuresTile];
const SLIDE_MS = 520;
const SLIDE_EASE = 'cubic-bezier(.32,.72,0,1)';
const TITLE_FADE_MS = 420;
const GROW_MS = 420;
const SHRINK_MS = 320;
const HIDE_MS = 280;
const PANEL_GAP = 10;
const UNDER_TOOLBAR = 6;
const ORIGIN_RADIUS = 10;
const PANEL_RADIUS = 14;
const CONTENT_AFTER = 0.35;

const noop = () => {};
const yes = () => true;
const text = (v) => (typeof v === 'string' ? v.trim() : '');

// The report the Reports window opens on, by the rail place that is open.
const PLACE_REPORTS = { counts: 'article-overview', guidelines: 'guidelines', review: 'ai-review', comment: 'comments' };

function onScreen(element) {
  if (!element?.isConnected) return false;
  const r = element.getBoundingClientRect();
  return r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
}

// The element's own background colour, else its nearest opaque ancestor's.
function colourOf(element) {
  for (let e = element; e; e = e.parentElement) {
    const colour = getComputedStyle(e).backgroundColor;
    if (colour && colour !== 'transparent' && !/rgba\([^)]*,\s*0\)$/.test(colour)) return colour;
  }
  return 'rgb(255, 255, 255)';
}

export function createResultsPanel({
  els, locateQuote = noop, jumpMention = noop, getPdfKey = () => '', collectPluginIssues = () => [],
  countsEnabled = yes, isAnalysing = () => false, tileEnabled = yes, numbersEnabled = () => false,
  getDocText = () => '', getSections = () => null, chatComplete = null,
  lookupCore = null, lookupEnabled = () => false, allowanceNote = () => null,
  commentsEnabled = yes, questionsEnabled = yes, stores = commentStores,
  saveExport = null, openUrl = null, guidelineLanes = () => [], activePlace = () => null, aiReviewEnabled = yes, getRecord = () => null, getReview = () => null,
}) {
  const panel = els.resultsPanel;
  const byKey = new Map([...TILES, displayPane].map((d) => [d.key, d]));
  let data = { pdfKey: '', counts: null, crosscheck: null, article: null };
  let drawnKey = null;
  let models = new Map();
  let shown = null;
  let tileView = null;
  let origin = null;
  let aboutOpen = false;
  let building = false;
  let closing = null;

  function keep(field, value) {
    const pdfKey = getPdfKey();
    if (data.pdfKey !== pdfKey) data = { pdfKey, counts: null, crosscheck: null, article: null };
    data[field] = value;
  }
  const held = (field) => (data.pdfKey === getPdfKey() ? data[field] : null);

  function ctxOf() {
    const counts = held('counts');
    const article = held('article');
    return Object.freeze({
      pdfKey: getPdfKey(),
      counts: counts ? withJournalSections(counts, article) : null,
      crosscheck: held('crosscheck'),
      article,
      sections: getSections() ?? null,
      docText: getDocText() ?? '',
      analysing: Boolean(isAnalysing()),
    });
  }

  const registries = createLookups({
    core: lookupCore,
    getCtx: ctxOf,
    isActive: lookupEnabled,
    redrawTiles: () => drawTilesNow(),
    redrawView: (key) => {
      if (tileView?.limitKey === key) redrawTileView();
    },
  });

  const host = createTileHost({
    getCtx: ctxOf,
    lookups: registries.lookups,
    extras: { allowanceNote: (prefix) => allowanceNote(prefix) },
    chatComplete,
    openDetailView: (key) => openTilePane(key),
    refresh: () => {
      drawTilesNow();
      redrawTileView();
    },
  });

  const summary = createReviewSummary({ el: els.reviewSummary, onChip });

  // --- tiles and summary -------------------------------------------------------------------

  function drawTilesNow() {
    if (!countsEnabled()) {
      els.counts.replaceChildren();
      summary.hide();
      return;
    }
    const ctx = ctxOf();
    if (!ctx.counts) return;
    const defs = TILES.filter((d) => tileEnabled(d.key));
    const drawn = defs.map((d) => tileModel(host.tileSpec(d), { tiles: ctx.counts.tiles, running: host.running(d) ?? registries.badge(d.key) }));
    models = new Map(drawn.map((m) => [m.key, m]));
    drawTiles(els.counts, drawn, { fresh: drawnKey !== ctx.pdfKey });
    drawnKey = ctx.pdfKey;
    drawSummary(ctx);
    setTimeout(() => host.autoRun(defs, tileEnabled), 0);
    queueMicrotask(registries.autoStart);
  }

  function summaryGroups(ctx) {
    return issueGroups(ctx.counts, ctx.crosscheck, { numbers: numbersEnabled() })
      .filter((g) => g.title !== 'Citations & references' || tileEnabled('references'))
      .filter((g) => g.title !== 'Authors & affiliations' || tileEnabled('authors') || tileEnabled('affiliations'));
  }

  function drawSummary(ctx = ctxOf()) {
    if (!countsEnabled()) {
      summary.hide();
      return;
    }
    if (!ctx.counts || !ctx.crosscheck) {
      if (ctx.analysing && ctx.pdfKey) summary.reading(ctx.pdfKey);
      else summary.hide();
      return;
    }
    const total = Number(ctx.counts.pagesTotal);
    const pages = total > 0 ? { read: Number.isFinite(ctx.counts.pagesRead) ? ctx.counts.pagesRead : total, total } : null;
    summary.draw({ pdfKey: ctx.pdfKey, analysing: ctx.analysing, pages, groups: summaryGroups(ctx) });
  }

  function onTileClick(event) {
    const tile = event.target instanceof Element ? event.target.closest('.count-tile') : null;
    if (!tile) return;
    origin = tile;
    openTilePane(tile.dataset.key);
  }
  els.counts.addEventListener('click', onTileClick);
  els.counts.addEventListener('keydown', (event) => {
    if ((event.key === 'Enter' || event.key === ' ') && event.target instanceof Element && event.target.matches('.count-tile')) {
      event.preventDefault();
      onTileClick(event);
    }
  });

  function openReports() {
    els.issuesReportBtn?.click();
  }

  // --- the Reports window ---------------------------------------------------------------------

  const reportsWindow = els.issuesModal ? createReportsWindow({ els, saveExport, openUrl, locateQuote }) : null;
  let wording = null;

  function buildReports() {
    const ctx = ctxOf();
    const own = readerMaterial(stores, ctx.pdfKey, { commentsOn: commentsEnabled(), questionsOn: questionsEnabled() });
    const { lookups } = registries;
    return [
      articleOverviewReport({
        counts: ctx.counts, crosscheck: ctx.crosscheck, article: ctx.article,
        groups: ctx.counts && ctx.crosscheck ? summaryGroups(ctx) : [],
        authorRecord: lookups.authors?.get() ?? null,
        affiliationRecord: lookups.affiliations?.get() ?? null,
        referenceRecord: lookups.references?.get() ?? null,
      }),
      guidelinesReport({ lanes: guidelineLanes(), wording: (guide, item) => wording?.get(`${guide}\0${item}`) ?? '' }),
      aiReviewReport({ enabled: aiReviewEnabled(), stored: getReview(ctx.pdfKey) ?? null }),
      commentsReport({ commentsOn: commentsEnabled(), questionsOn: questionsEnabled(), comments: own.comments, reactionLabel: own.reactionLabel }),
    ];
  }

  function openReportsWindow() {
    const pdfKey = getPdfKey();
    const record = getRecord() ?? {};
    const title = text(record.title) || text(record.name) || text(held('counts')?.title);
    reportsWindow.open(title, buildReports(), PLACE_REPORTS[activePlace()] ?? null);
    if (wording) return;
    guidelineWording().then((map) => {
      wording = map;
      if (map && reportsWindow.isOpen() && getPdfKey() === pdfKey) reportsWindow.open(title, buildReports());
    });
  }
  if (reportsWindow) els.issuesReportBtn?.addEventListener('click', openReportsWindow);

  function numbersList(body) {
    const crosscheck = held('crosscheck');
    const findings = Array.isArray(crosscheck?.numbers) ? crosscheck.numbers : [];
    const list = elementOf(html`<div class="usage-list iv-list"></div>`);
    for (const f of findings) list.append(findingItem(f, jumpMention));
    body.append(checkedFold(list, crosscheck?.numbersChecked ?? null, { sayEmpty: true }));
  }

  function onChip(group, chip, button) {
    origin = button;
    const ctx = ctxOf();
    if (chip.key === 'other') {
      openReports();
      return;
    }
    if (chip.key === 'citations') {
      const uncited = ctx.crosscheck?.references?.uncited;
      openTilePane('references', { initial: Array.isArray(uncited) && uncited.length > 0 ? 'uncited' : 'unmatched' });
      return;
    }
    if (chip.key === 'display') {
      const never = ['figures', 'tables'].some((k) => displayEntries(ctx.crosscheck, k, ctx.article).some((e) => e.captioned && !e.referenced));
      openTilePane('display', { initial: never ? 'never' : 'nocaption' });
      return;
    }
    const overLimits = [...models.values()].filter((m) => m.classes.includes('over'))
      .map((m) => ({ key: m.key, label: m.label, limitText: m.limitText }));
    openResultsView(issueView(group, chip, { overLimits, openTile: (key) => openTilePane(key), openReports, numbersList }));
  }

  // --- panes --------------------------------------------------------------------------------

  function tileViewOf(key, initial = null) {
    const def = byKey.get(key);
    if (!def) return null;
    const ctx = ctxOf();
    let count = null;
    try {
      count = def.pane.count?.(ctx) ?? null;
    } catch (error) {
      console.error(`tile ${key}:`, error);
    }
    return {
      title: def.pane.title, count, meta: models.get(key)?.limitText ?? '', limitKey: key, build: host.tilePane(def, { initial }),
    };
  }

  function openTilePane(key, { initial = null } = {}) {
    const view = tileViewOf(key, initial);
    if (!view) return;
    openResultsView(view);
    tileView = view;
  }

  // Draws the tile's pane again where it stands, when it is the view on show.
  function redrawTileView() {
    if (!tileView || shown !== tileView || !isOpen()) return;
    const scroll = els.resultsBody.scrollTop;
    const view = tileViewOf(tileView.limitKey);
    if (!view) return;
    drawView(view, { returning: true });
    tileView = view;
    els.resultsBody.scrollTop = scroll;
  }

  // --- the panel ----------------------------------------------------------------------------

  let shrinking = false;
  const isOpen = () => panel.classList.contains('open') && !shrinking;

  function place() {
    const pane = document.querySelector('.pane-right');
    if (!pane || pane.hidden) return;
    const r = pane.getBoundingClientRect();
    const bar = pane.querySelector('.panel-toolbar');
    const top = (bar ? bar.getBoundingClientRect().bottom : r.top) + UNDER_TOOLBAR;
    Object.assign(panel.style, {
      left: `${r.left + PANEL_GAP / 2}px`, right: 'auto', top: `${top}px`, bottom: 'auto',
      width: `${Math.max(0, r.width - PANEL_GAP)}px`, height: `${Math.max(0, r.bottom - PANEL_GAP - top)}px`,
    });
  }

  function insetFrom(rect, box) {
    return `inset(${rect.top - box.top}px ${box.right - rect.right}px ${box.bottom - rect.bottom}px ${rect.left - box.left}px round ${parseFloat(getComputedStyle(origin).borderRadius) || ORIGIN_RADIUS}px)`;
  }

  function morph(grow) {
    const box = panel.getBoundingClientRect();
    const from = insetFrom(origin.getBoundingClientRect(), box);
    const to = `inset(0px 0px 0px 0px round ${PANEL_RADIUS}px)`;
    const frames = [{ clipPath: from, backgroundColor: colourOf(origin) }, { clipPath: to, backgroundColor: getComputedStyle(panel).backgroundColor }];
    const morphing = panel.animate(grow ? frames : [...frames].reverse(), { duration: grow ? GROW_MS : SHRINK_MS, easing: SLIDE_EASE });
    const fade = [{ opacity: 0 }, { opacity: 0, offset: CONTENT_AFTER }, { opacity: 1 }];
    for (const part of panel.children) part.animate(grow ? fade : [...fade].reverse(), { duration: grow ? GROW_MS : SHRINK_MS });
    return morphing.finished.catch(noop);
  }

  function openPanel() {
    if (closing) {
      clearTimeout(closing);
      closing = null;
    }
    if (shrinking) {
      shrinking = false;
      for (const a of panel.getAnimations({ subtree: true })) a.cancel();
    }
    panel.hidden = false;
    panel.setAttribute('aria-hidden', 'false');
    panel.inert = false;
    els.resultsBackdrop.hidden = false;
    place();
    panel.classList.add('open');
    if (!prefersReducedMotion() && onScreen(origin)) morph(true);
  }

  function hidePanel() {
    panel.classList.remove('open');
    panel.hidden = true;
    panel.setAttribute('aria-hidden', 'true');
    panel.inert = true;
    document.body.classList.remove('results-leaving');
    closing = null;
  }

  function closeResults() {
    if (!isOpen()) return;
    els.resultsBackdrop.hidden = true;
    shown = null;
    tileView = null;
    if (!prefersReducedMotion() && onScreen(origin)) {
      shrinking = true;
      morph(false).then(() => {
        if (!shrinking) return;
        shrinking = false;
        hidePanel();
      });
      return;
    }
    document.body.classList.add('results-leaving');
    panel.classList.remove('open');
    closing = setTimeout(hidePanel, HIDE_MS);
  }

  function slide(returning) {
    const body = els.resultsBody;
    const ghost = body.cloneNode(true);
    ghost.removeAttribute('id');
    ghost.classList.add('results-ghost');
    Object.assign(ghost.style, { position: 'absolute', left: `${body.offsetLeft}px`, top: `${body.offsetTop}px`, width: `${body.offsetWidth}px`, height: `${body.offsetHeight}px`, pointerEvents: 'none' });
    body.after(ghost);
    ghost.scrollTop = body.scrollTop;
    const timing = { duration: SLIDE_MS, easing: SLIDE_EASE };
    ghost.animate([{ transform: 'translateX(0)', opacity: 1 }, { transform: `translateX(${returning ? 33 : -33}%)`, opacity: 0.35 }], timing)
      .finished.catch(noop).then(() => ghost.remove());
    body.animate([{ transform: `translateX(${returning ? -100 : 100}%)` }, { transform: 'translateX(0)' }], timing);
    els.resultsTitle.animate([{ opacity: 0 }, { opacity: 1 }], { duration: TITLE_FADE_MS, easing: 'ease-out' });
  }

  function tools(view) {
    return {
      locateQuote, jumpMention, registry: null, refRegistry: null, rorRegistry: null,
      openSubView: (sub) => {
        const open = () => openSubView(sub, view);
        if (building) queueMicrotask(open);
        else open();
      },
      redraw: () => drawView(view, { returning: true }),
    };
  }

  function drawView(view, { returning = false } = {}) {
    panel.dataset.tint = view.tint ?? '';
    const backShown = !els.resultsBack.hidden;
    const back = typeof view.back === 'function';
    els.resultsBack.hidden = !back;
    els.resultsClose.hidden = back;
    if (back && !backShown && !prefersReducedMotion()) els.resultsBack.animate([{ transform: 'scale(.6)', opacity: 0 }, { transform: 'scale(1)', opacity: 1 }], { duration: 200, easing: 'ease-out' });
    const count = view.count;
    const hasCount = count !== null && count !== undefined && count !== '';
    setHtml(els.resultsTitle, html`${view.title}${hasCount ? html` <span class="results-count">${typeof count === 'number' ? groupNumber(count) : count}</span>` : ''}`);
    els.resultsMeta.textContent = view.meta ?? '';
    els.resultsMeta.hidden = !view.meta;
    els.resultsBody.replaceChildren();
    els.resultsBody.scrollTop = 0;
    shown = view;
    building = true;
    try {
      view.build(els.resultsBody, { ...tools(view), returning: Boolean(returning) });
    } catch (error) {
      console.error(`results view ${view.title}:`, error);
      els.resultsBody.append(emptyNote('This view could not be drawn.'));
    } finally {
      building = false;
    }
    decorate(view);
  }

  function openResultsView(view, { sub = false, returning = false } = {}) {
    if (!view || typeof view.build !== 'function') return;
    tileView = null;
    const wasOpen = isOpen();
    if (wasOpen && (sub || returning) && !prefersReducedMotion()) slide(returning);
    drawView(view, { returning });
    if (!wasOpen) openPanel();
  }

  function openSubView(sub, parent) {
    const parentWasTile = parent === tileView;
    openResultsView({
      ...sub,
      back: () => {
        openResultsView(parent, { returning: true });
        if (parentWasTile) tileView = parent;
      },
    }, { sub: true });
  }

  // --- decoration of a view's overview card ---------------------------------------------------

  function foldNotes(card) {
    const notes = [...card.querySelectorAll(':scope > .registry-note')];
    if (notes.length === 0) return;
    const about = elementOf(html`<details class="rs-about au-about"${aboutOpen ? html` open` : ''}><summary data-tip="About this check">About</summary></details>`);
    notes[0].before(about);
    about.append(...notes);
    about.addEventListener('toggle', () => {
      aboutOpen = about.open;
    });
  }

  function chipsDriveFilter(card) {
    const chips = [...card.querySelectorAll('.au-stat')];
    const filter = els.resultsBody.querySelector('.of-filter');
    if (chips.length === 0 || !filter) return;
    const all = elementOf(html`<button type="button" class="au-stat" data-pick="all" data-tone="all" data-tip="Show them all"><span class="au-stat-dot"></span><b>${filter.total}</b> all</button>`);
    chips[0].before(all);
    const every = [all, ...chips];
    const mark = () => {
      for (const chip of every) chip.classList.toggle('is-on', chip.dataset.pick === filter.current());
    };
    for (const chip of every) {
      chip.addEventListener('click', () => {
        const key = chip.dataset.pick;
        filter.showOutcome(key === filter.current() ? 'all' : key);
        mark();
      });
    }
    filter.addEventListener('click', () => queueMicrotask(mark));
    mark();
    (chips[0].parentElement ?? card).after(filter);
  }

  function limitArea(card, view) {
    if (!view.meta) return;
    const model = models.get(view.limitKey);
    const value = model?.value;
    const hasLimit = typeof value === 'number' && limitSentence(view.limitKey, value) !== '';
    const section = elementOf(hasLimit ? html`<section class="au-sec au-sec-limit">${limitSection(view.limitKey, value)}</section>`
      : html`<section class="au-sec au-sec-limit"><div class="au-sec-label">${countLabel(view.limitKey)}</div><div class="au-sec-row"><span class="au-verdict${/over (the|your) limit/.test(view.meta) ? ' is-over' : ''}">${view.meta.replace(/(within|over) the limit/, '$1 the usual limit')}</span></div></section>`);
    card.prepend(section);
    if (hasLimit) {
      const sentence = limitSentence(view.limitKey, value);
      linkArea(section, `${countLabel(view.limitKey)}: ${sentence}. View details`, () => openSubView(limitView({ key: view.limitKey, value }), view));
      els.resultsMeta.hidden = true;
    }
  }

  // A card that names its checks gets its bar and stat chips in a section of that name.
  function checksSection(card) {
    const label = card.dataset.checks;
    if (!label) return;
    const parts = [...card.querySelectorAll(':scope > .ref-bar, :scope > .au-stats')];
    if (parts.length === 0) return;
    const section = elementOf(html`<section class="au-sec au-sec-checks"><div class="au-sec-label">${label}</div></section>`);
    parts[0].before(section);
    section.append(...parts);
  }

  function decorate(view) {
    const card = els.resultsBody.querySelector('.au-overview');
    if (!card) return;
    foldNotes(card);
    chipsDriveFilter(card);
    limitArea(card, view);
    checksSection(card);
  }

  // --- wiring -------------------------------------------------------------------------------

  els.resultsClose?.addEventListener('click', closeResults);
  els.resultsBackdrop?.addEventListener('click', closeResults);
  els.resultsBack?.addEventListener('click', () => shown?.back?.());
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && isOpen() && !event.defaultPrevented) closeResults();
  });
  addEventListener('resize', () => {
    if (isOpen()) place();
  });
  onLimitsChange(() => {
    drawTilesNow();
    if (shown === tileView) redrawTileView();
  });
  onJournalSectionsChange(() => {
    drawTilesNow();
    redrawTileView();
  });

  return {
    renderCounts(counts) {
      keep('counts', counts ?? null);
      drawTilesNow();
    },
    refreshCounts: () => drawTilesNow(),
    reviewMaterial() {
      const ctx = ctxOf();
      const groups = ctx.counts && ctx.crosscheck ? summaryGroups(ctx) : [];
      const own = readerMaterial(stores, ctx.pdfKey, { commentsOn: commentsEnabled(), questionsOn: questionsEnabled() });
      return { findings: [...groups, ...collectPluginIssues()], ...own };
    },
    openResultsView: (view) => openResultsView(view),
    // A manuscript opened or a run started: what was kept of the last one goes with the summary.
    clearSummary() {
      summary.hide();
      drawnKey = null;
      data = { pdfKey: '', counts: null, crosscheck: null, article: null };
    },
    analysisSettled() {
      if (held('counts')) drawTilesNow();
      else summary.hide();
    },
    setCrossCheck(crosscheck) {
      keep('crosscheck', crosscheck ?? null);
      redrawTileView();
      queueMicrotask(registries.autoStart);
    },
    setArticle(article) {
      keep('article', article ?? null);
      if (held('counts')) drawTilesNow();
    },
    closeResults,
    isResultsPanelOpen: isOpen,
    sizeResultsPanel: () => {
      if (isOpen()) place();
    },
  };
}
