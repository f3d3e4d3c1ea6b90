// The front end's entry module: starts the page in a fixed order, places the window, creates
// every view once and wires them, switches between the library and the workspace, opens PDFs and
// routes the open manuscript's analysis run to the views.
import { mountAiReview } from './ai-review-view.js';
import { createArticleView, findInArticle } from './article-view.js';
import { createChecksHost } from './checks-host.js';
import { createContents } from './contents.js';
import { createCoreAdapter } from './core-adapter.js';
import { shellBridge } from './core-bridge.js';
import { createCoreOpQueue } from './core-op-queue.js';
import { createDevTools } from './dev-tools.js';
import { createFind } from './find.js';
import { createFormatCard } from './format-button.js';
import { html, setHtml } from './html.js';
import { hydrateIcons } from './icons.js';
import { createLibraryStore } from './library-store.js';
import { createLibraryView } from './library-view.js';
import { createLocator } from './locator.js';
import { createMoreMenu } from './more-menu.js';
import { numbersPlace } from './number-findings.js';
import { installDetailsMotion } from './motion.js';
import { recordObservation } from './observations.js';
import { createPageColumn } from './page-column.js';
import { localizePage } from './platform.js';
import { installCentreBar, installResizers, placeToggleAndLibrary, watchWorkspaceClasses } from './pane-layout.js';
import { mountChat } from './chat-place.js';
import { mountComments } from './comments.js';
import { pluginRegistry } from './plugin-registry.js';
import { createResultsPanel } from './results-panel.js';
import { installRail } from './rail.js';
import { captionLabel } from './journal-styles.js';
import { applyStyle, readReferenceFieldsFor } from './styles-sheet.js';
import { createStylesView } from './styles-view.js';
import { createRunRecorder } from './run-recorder.js';
import { createSetupView } from './setup-view.js';
import { createSimilarSearch } from './similar-view.js';
import { spinner } from './spinner.js';
import { createContentsTuck } from './toc-sidebar.js';
import { isPlainObject } from './storage.js';
import { installTooltips } from './tooltip.js';
import { installUiScale, setUiScale } from './ui-scale.js';

// Names of the boot page's regions that views receive; each is the element's id.
const REGISTRY_IDS = [
  'landing', 'findBar', 'libTable', 'libRows', 'folderNav', 'libViewTitle', 'libEmpty', 'libSelect',
  'libSelectBar', 'libSelectCount', 'libSelectAll', 'libSelectRemove', 'libSelectDone', 'dropzone', 'dzPick',
  'workspace', 'pickBtn', 'splash', 'setupCard', 'setupTasks', 'setupError', 'setupErrorText',
  'setupRetry', 'newBtn', 'leftBar', 'checksToolsBtn', 'moreBtn', 'moreMenu', 'aboutBtn', 'runModal',
  'runBackdrop', 'runBody', 'runClose', 'file', 'pdfPages', 'pageProgress', 'formatBtn', 'articleView',
  'toc', 'tocStatus', 'counts', 'reviewSummary', 'resultsPanel', 'resultsTitle', 'resultsBack',
  'resultsMeta', 'resultsBody', 'resultsClose', 'resultsBackdrop', 'issuesReportBtn', 'issuesModal',
  'issuesBackdrop', 'issuesBody', 'issuesClose', 'issuesSavePdf', 'issuesCopy', 'reportsTabs',
  'reportsScope', 'reportsEmail', 'reportsDownload', 'issuesStatus', 'welcomeCard', 'welcomeRam', 'welcomePick',
  'welcomeDismiss', 'newFolderBtn',
];

const NUDGE_MS = 600;
const RELAYOUT_MS = 250;
const ARTICLE_MEASURE = 700;
const SUBJECT_CHARS = 200;
const GUIDELINE_LANES = ['essential-guidelines', 'matched-guidelines', 'statistics-guidelines'];
const COUNT_TOGGLES = new Set(['counts', 'numbers', 'openalex-authors', 'registry-references', 'ror-affiliations']);

const noop = () => {};
const byId = (id) => document.getElementById(id);
const testHooks = new URLSearchParams(location.search).has('testHooks');

function elementRegistry() {
  const els = {};
  for (const id of REGISTRY_IDS) els[id] = byId(id);
  els.paneLeft = document.querySelector('.pane-left');
  els.runTitle = document.querySelector('#runModal .run-title');
  return els;
}

// Inside the shell the window takes the left half of the screen, at 90 % of its height and
// vertically centred; outside it, or when the shell refuses, it stays as it is.
async function placeWindow() {
  const shell = shellBridge();
  if (!shell) return;
  try {
    const [{ currentWindow }, { LogicalPosition, LogicalSize }] = await Promise.all([import('./window.js'), import('./dpi.js')]);
    const { availWidth: W, availHeight: H } = window.screen;
    const X = Number(window.screen.availLeft) || 0;
    const Y = Number(window.screen.availTop) || 0;
    const width = Math.round(0.5 * W);
    const height = Math.round(0.9 * H);
    const win = currentWindow(shell);
    await win.setSize(new LogicalSize(width, height));
    await win.setPosition(new LogicalPosition(X, Y + Math.round((H - height) / 2)));
  } catch {
    // the window keeps its configured size and place
  }
}

// A view that fails to start must not take the page with it: it is logged and stands in as a
// view whose every method does nothing.
const inertView = new Proxy({}, { get: () => noop });
function makeView(name, factory) {
  try {
    return factory() ?? inertView;
  } catch (error) {
    console.error(`${name} could not start`, error);
    return inertView;
  }
}

function loadingBlock(text) {
  return html`<div class="loading-block">${spinner()}<span class="loading-text">${text}</span></div>`;
}

const countsTextOf = (counts) => [counts?.abstractText, counts?.bodyText]
  .filter((text) => typeof text === 'string' && text !== '').join('\n');

const sectionsNoun = (n) => `${n} ${n === 1 ? 'section' : 'sections'}`;

const firstChars = (text, n) => Array.from(text).slice(0, n).join('');

// A record of an earlier engine keeps its references as a plain list.
function madeByEarlierEngine(record) {
  const crosscheck = record?.crosscheck;
  return isPlainObject(crosscheck) && 'references' in crosscheck && !Array.isArray(crosscheck.references?.references);
}

const hasArticle = (article) => (article?.sections?.length ?? 0) > 0 || (article?.abstractParagraphs?.length ?? 0) > 0;
const hasTables = (article) => Array.isArray(article?.displayItems) && article.displayItems.some((d) => d?.kind === 'table');

const isPdfFile = (file) => file?.type === 'application/pdf' || /\.pdf$/i.test(file?.name ?? '');

const metaOf = (file) => ({ pdfKey: `${file.name}:${file.size}`, name: file.name, size: file.size });

// --- start-up, steps 1 to 8 ---------------------------------------------------------------------

localizePage(document.body);
installDetailsMotion(document);
placeWindow();
const els = elementRegistry();
const moreMenu = createMoreMenu({ button: els.moreBtn, menu: els.moreMenu });
window.__vtBooted = true;
hydrateIcons(document);
installTooltips(document);
installUiScale();

const state = {
  openKey: '',
  analysingKey: null,
  docText: '',
  countsText: '',
  view: 'article',
  articleState: 'absent',
  formatCard: null,
};

const isOpenKey = (pdfKey) => state.openKey !== '' && state.openKey === pdfKey;
const isAnalysing = () => state.openKey !== '' && state.openKey === state.analysingKey;
const workspaceShown = () => !els.workspace.hidden;
let rail = null;
let centre = null;

// --- step 9 ----------------------------------------------------------------------------------

const core = createCoreAdapter();
const queue = createCoreOpQueue();
const library = createLibraryStore({ shell: shellBridge() });
const articleView = createArticleView({ captionLabel });

// The views, each created once; later steps and the flows below reach them only through here.
const views = {};
views.setup = makeView('engine set-up', () => createSetupView({
  els, core, onReaderVersion: (n) => views.library?.setReaderVersion(n), localize: localizePage,
}));
views.pages = makeView('page column', () => createPageColumn({
  column: els.pdfPages,
  progress: els.pageProgress,
  onPageFallback: (generation, page) => core.pageDataUrl(generation, page).catch(() => null),
}));
views.locator = makeView('locate', () => createLocator({
  pdfPages: els.pdfPages,
  articleView: els.articleView,
  pageProgress: els.pageProgress,
  getView: () => state.view,
  setView,
  articleReady: () => state.articleState === 'ready',
  setBusyStatus,
  scrollToWrap: (element) => views.pages.scrollToWrap(element),
  onNotFound,
}));
if (testHooks) window.__locateQuote = (...args) => views.locator.locateQuote(...args);
const tocOn = () => views.host?.isEnabled('toc') ?? true;
views.contents = makeView('contents', () => createContents({
  els,
  isEnabled: tocOn,
  locateQuote: (...args) => views.locator.locateQuote(...args),
  scrollToPage: (n) => views.pages.scrollToPage(n),
  getView: () => state.view,
  getDocText: () => state.countsText || state.docText,
}));
views.tuck = makeView('contents sidebar', () => createContentsTuck({
  workspace: els.workspace, pane: els.paneLeft, toggle: byId('tocToggle'), toc: els.toc, isEnabled: tocOn,
}));
new MutationObserver(() => views.tuck.apply()).observe(els.paneLeft, { attributes: true, attributeFilter: ['hidden'] });
views.library = makeView('library', () => createLibraryView({
  els, library, onOpen, onReanalyze, numbersOn: () => views.host?.isEnabled('numbers') ?? true,
}));

// --- step 10 ---------------------------------------------------------------------------------

const getRecord = () => library.getRecord(state.openKey) ?? {};
const locateQuote = (...args) => views.locator.locateQuote(...args);
const chatComplete = (...args) => core.chatComplete(...args);

// The open manuscript as the checks see it, built afresh on every use.
function getCtx() {
  const record = getRecord();
  const analysing = isAnalysing();
  const live = state.openKey ? recorder.liveSections(state.openKey) : null;
  return Object.freeze({
    pdfKey: state.openKey,
    docText: state.docText,
    analysing,
    sections: live ?? (analysing ? [] : record.sections ?? null),
    counts: record.counts ?? null,
    article: record.article ?? null,
    crosscheck: record.crosscheck ?? null,
    llm: { chatComplete },
    locateQuote,
  });
}

views.chat = makeView('chat', () => mountChat({
  getDocText: () => state.docText, getPdfKey: () => state.openKey, getAnalysis: getRecord, chatComplete, locateQuote,
}));
views.comments = makeView('comments', () => mountComments({
  pdfPages: els.pdfPages,
  articleView: els.articleView,
  getPdfKey: () => state.openKey,
  getCtx,
  locateQuote,
  activateCommentTab: () => rail?.openPlace('comment'),
  onAsk(passage) {
    rail?.openPlace('chat');
    views.chat.setAnchor(passage);
  },
  canAskNow: () => views.host?.isEnabled('chat') ?? false,
}));
const recorder = createRunRecorder({ saveAnalysis: library.putRecord, runCoreOp: queue.runCoreOp });
views.results = makeView('results panel', () => createResultsPanel({
  els,
  locateQuote,
  jumpMention: (...args) => views.locator.jumpMention(...args),
  getPdfKey: () => state.openKey,
  collectPluginIssues: () => views.host?.collectIssues() ?? [],
  countsEnabled: () => views.host?.isEnabled('counts') ?? true,
  isAnalysing,
  lookupCore: core,
  lookupEnabled: (id) => views.host?.isActive(id) ?? false,
  allowanceNote: (prefix) => views.host?.onlineServices?.allowanceNote(prefix) ?? null,
  tileEnabled: (tile) => views.host?.isEnabled(`tile-${tile}`) ?? true,
  numbersEnabled: () => views.host?.isEnabled('numbers') ?? true,
  lookupAutoRun: (id) => views.host?.isAutoRun(id) ?? false,
  commentsEnabled: () => views.host?.isEnabled('comments') ?? true,
  questionsEnabled: () => views.host?.isEnabled('questions') ?? true,
  getDocText: () => state.docText,
  getSections: () => getCtx().sections,
  saveExport: core.saveExport,
  guidelineLanes,
  openUrl: core.openUrl,
  chatComplete,
  getRecord,
  activePlace: () => rail?.activePlace() ?? null,
  aiReviewEnabled: () => views.host?.isEnabled('ai-review') ?? true,
  getReview: (pdfKey) => views.review.review(pdfKey),
}));
views.host = makeView('plugin host', () => createChecksHost({
  sectionEl: byId('checksPlugins'),
  groupEls: { guidelines: byId('guidelinesPlugins') },
  summaryEl: byId('guidelineSummary'),
  customize: {
    root: byId('checksModal'), backdrop: byId('checksBackdrop'), close: byId('checksModalClose'),
    facets: byId('checksFacets'), list: byId('checksPluginList'), services: { core },
  },
  guides: {
    root: byId('guidesModal'), backdrop: byId('guidesBackdrop'), close: byId('guidesModalClose'),
    facets: byId('guidesFacets'), title: byId('guidesPaneTitle'), body: byId('guidesBody'), search: byId('guidesSearch'),
  },
  registry: pluginRegistry,
  getCtx,
  helpers: {
    locateQuote,
    openResultsView: (view) => views.results.openResultsView(view),
    jumpMention: (...args) => views.locator.jumpMention(...args),
    showFormattedArticle: () => setView('article'),
  },
  onToggle,
  onAutoRun: () => views.results.refreshCounts(),
}));
views.tuck.apply();
views.similar = makeView('similar publications', () => createSimilarSearch({
  core,
  getCtx,
  getPdfKey: () => state.openKey,
  enabled: () => views.host.isEnabled('similar-publications'),
  panelEl: byId('similarPanel'),
  isAnalysing,
  allowanceNote: (prefix) => views.host?.onlineServices?.allowanceNote(prefix) ?? null,
  onChange: () => views.review?.render(),
}));
const articleSheet = () => els.articleView.querySelector('.article-sheet');
// Sets the shown article in the chosen style and reads its reference list for it when needed.
function restyleArticle(sheet, style, record = library.getRecord(sheet?.dataset.pdfKey)) {
  if (!sheet) return;
  const pdfKey = sheet.dataset.pdfKey;
  applyStyle(sheet, style, { record });
  readReferenceFieldsFor({ core, library, pdfKey, sheet, style });
}
views.styles = makeView('journal styles', () => createStylesView({
  panelEl: byId('stylesPanel'),
  enabled: () => views.host.isEnabled('journal-styles'),
  getRecord,
  articleState: () => state.articleState,
  sheet: articleSheet,
  onChoose: (style) => restyleArticle(articleSheet(), style),
  showArticle: () => {
    if (state.articleState === 'ready') setView('article');
  },
  findEntry: (number, printed) => findInArticle(els.articleView, printed, { within: 'refs', entry: number }),
}));
views.review = makeView('AI review', () => mountAiReview({
  similar: views.similar,
  openSimilar: () => rail?.openPlace('similar'),
  core,
  getCtx,
  getPdfKey: () => state.openKey,
  getMaterial: () => views.results.reviewMaterial(),
  checks: views.host,
  openPlace: (place) => rail?.openPlace(place),
  openResultsView: (view) => views.results.openResultsView(view),
  locateQuote,
  summaryEl: byId('aiReviewSummary'),
  cardsEl: byId('aiReviewCards'),
}));
byId('browseGuidesBtn')?.addEventListener('click', () => views.host.openGuidesModal());
views.devTools = makeView('developer tools', () => createDevTools({
  els,
  openChecksModal: (...args) => views.host.openChecksModal(...args),
  reanalyzeCurrent,
  saveExport: core.saveExport,
  sessionRuns: recorder.sessionRuns,
  listRecords: library.listRecords,
  nameOf: (pdfKey) => library.getRecord(pdfKey)?.name ?? '',
}));
views.find = makeView('find', () => createFind({
  findBar: els.findBar,
  input: byId('findInput'),
  count: byId('findCount'),
  prev: byId('findPrev'),
  next: byId('findNext'),
  close: byId('findClose'),
  getScope: () => (state.view === 'article'
    ? { container: els.articleView, roots: [els.articleView] }
    : { container: els.pdfPages, roots: [...els.pdfPages.querySelectorAll('.pdf-text-layer')] }),
}));

function guidelineLanes() {
  const plugins = views.host.plugins?.() ?? [];
  return GUIDELINE_LANES.map((id) => plugins.find((p) => p.id === id)).filter(Boolean).map((plugin) => ({
    id: plugin.id,
    label: plugin.label || plugin.id,
    enabled: views.host.isEnabled(plugin.id),
    result: views.host.storedResult(plugin.id),
  }));
}

function onToggle(id) {
  const countsToggle = COUNT_TOGGLES.has(id) || id.startsWith('tile-');
  if (countsToggle) views.results.refreshCounts();
  // Number consistency is a count tile and a place at once: both follow its switch.
  if (id === 'toc') views.contents.applyVisibility();
  else if (!countsToggle || id === 'numbers') rail?.applyPlaceVisibility();
  if (id === 'journal-styles') {
    restyleArticle(articleSheet(), views.styles.currentStyle());
    drawFormat();
  }
}

function onNotFound(text) {
  const record = library.getRecord(state.openKey);
  recordObservation({
    pdfKey: state.openKey,
    subject: firstChars(`jump:${text}`, SUBJECT_CHARS),
    text,
    verdict: 'incorrect',
    source: 'auto',
    engine: record?.engine ?? null,
  });
}

// --- step 11: the formatted article follows the width of its view ----------------------------

let relayoutTimer = 0;
function scheduleRelayout() {
  clearTimeout(relayoutTimer);
  relayoutTimer = setTimeout(() => articleView.layoutArticle(els.articleView), RELAYOUT_MS);
}

function fitArticleZoom() {
  const view = els.articleView;
  const cs = getComputedStyle(view);
  const width = view.clientWidth - (Number.parseFloat(cs.paddingLeft) || 0) - (Number.parseFloat(cs.paddingRight) || 0);
  if (!(width > 0)) return;
  const zoom = Math.min(2.2, Math.max(0.75, width / ARTICLE_MEASURE));
  const current = Number.parseFloat(cs.getPropertyValue('--art-zoom'));
  if (Number.isFinite(current) && Math.abs(zoom - current) < 0.005) return;
  view.style.setProperty('--art-zoom', zoom.toFixed(3));
  scheduleRelayout();
}

new ResizeObserver(() => {
  fitArticleZoom();
  scheduleRelayout();
}).observe(els.articleView);
els.articleView.addEventListener('scroll', scheduleRelayout, { passive: true });

// --- step 12: pane layout and rail -----------------------------------------------------------

const centreLeft = document.querySelector('.center-left');
const tocToggle = byId('tocToggle');
installResizers(els.workspace, {
  isResultsPanelOpen: () => views.results.isResultsPanelOpen(),
  sizeResultsPanel: () => views.results.sizeResultsPanel(),
});
rail = installRail({
  workspace: els.workspace,
  moreMenu,
  hooks: {
    isResultsPanelOpen: () => views.results.isResultsPanelOpen(),
    closeResults: () => views.results.closeResults(),
    refreshChat: () => views.chat.refresh(),
    refreshComments: () => views.comments.refresh(),
    renderReview: () => views.review.render(),
    openSimilar: () => views.similar.open(),
    plugins: () => views.host.plugins(),
    isEnabled: (id) => views.host.isEnabled(id),
    isWorkspaceShown: workspaceShown,
  },
});
centre = installCentreBar({
  bar: document.querySelector('.center-bar'),
  left: centreLeft,
  findBar: els.findBar,
  findToggle: byId('findToggle'),
  findInput: byId('findInput'),
  findClose: byId('findClose'),
  formatBtn: els.formatBtn,
  watched: [els.newBtn, tocToggle],
});

function placeBarItems() {
  placeToggleAndLibrary({
    workspace: els.workspace,
    left: centreLeft,
    toggle: tocToggle,
    library: els.newBtn,
    leftBar: els.leftBar,
    titleRow: byId('tocTitleRow'),
    layout: centre.layout,
  });
}

// --- the shell's flows -----------------------------------------------------------------------

function setBusyStatus(text) {
  const line = els.pdfPages.querySelector('.loading-block .loading-text');
  if (line) line.textContent = text;
}

const dropLoadingBlock = () => els.pdfPages.querySelector('.loading-block')?.remove();

// "2", "2 and 5", "2, 5 and 7".
const listed = (numbers) => (numbers.length === 1 ? `${numbers[0]}` : `${numbers.slice(0, -1).join(', ')} and ${numbers.at(-1)}`);

function setPagesNotice(counts) {
  const notice = byId('paneNotice');
  if (!notice) return;
  const n = counts?.pagesRead;
  const t = counts?.pagesTotal;
  const unread = Array.isArray(counts?.pagesUnread) ? counts.pagesUnread.filter(Number.isInteger) : [];
  const lines = [];
  if (typeof n === 'number' && typeof t === 'number' && n > 0 && t > n) {
    lines.push(`Read the first ${n} of ${t} pages. Pages after ${n} are not in the checks, the counts or the article.`);
  }
  if (unread.length > 0) {
    const one = unread.length === 1;
    lines.push(`${one ? 'Page' : 'Pages'} ${listed(unread)} could not be read and ${one ? 'is' : 'are'} not in the checks, the counts or the article.`);
  }
  notice.textContent = lines.join(' ');
  notice.hidden = lines.length === 0;
}

function setView(view) {
  const next = view === 'article' ? 'article' : 'pdf';
  const changed = next !== state.view;
  state.view = next;
  els.pdfPages.hidden = next !== 'pdf';
  els.articleView.hidden = next !== 'article';
  drawFormat();
  if (changed) views.find.refresh();
}

function drawFormat() {
  state.formatCard ??= makeView('format card', () => createFormatCard({
    button: els.formatBtn,
    onToggle: () => setView(state.view === 'article' ? 'pdf' : 'article'),
    record: () => views.host.record('typesetting'),
    style: () => (views.host.isEnabled('journal-styles')
      ? {
        name: els.articleView.querySelector('.article-sheet')?.dataset.styleName || 'Vantorel',
        open: () => rail?.openPlace('styles'),
      }
      : null),
  }));
  state.formatCard.draw({
    hidden: state.articleState === 'absent',
    shown: state.view === 'article',
    pending: state.articleState === 'pending',
  });
  views.styles.render();
}

function setArticlePending() {
  state.articleState = 'pending';
  views.results.setArticle(null);
  setHtml(els.articleView, html`<div class="article-pending">${loadingBlock('Formatting the article…')}
<p class="article-pending-note">Laying out the headings, figures and tables. The original PDF is ready now.</p></div>`);
  setView('article');
}

function applyArticle(record) {
  if (!hasArticle(record?.article)) {
    state.articleState = 'absent';
    els.articleView.replaceChildren();
    setView('pdf');
    return;
  }
  state.articleState = 'ready';
  const sheet = articleView.buildArticleSheet(record, { style: views.styles.currentStyle() });
  els.articleView.replaceChildren(sheet);
  articleView.fillCrops(els.articleView);
  restyleArticle(sheet, views.styles.currentStyle(), record);
  drawFormat();
}

const drawNumbers = () => numbersPlace(byId('numbersPanel'), getCtx().crosscheck, isAnalysing(), (m) => views.locator.jumpMention(m));

function redrawPlaces({ autoRun = false } = {}) {
  views.host.render({ autoRun });
  drawNumbers();
  views.review.render();
  views.similar.render();
}

function openWorkspace({ analysing = false } = {}) {
  views.contents.setTitle('');
  setPagesNotice(null);
  views.find.clear();
  els.findBar.hidden = false;
  els.landing.hidden = true;
  els.workspace.hidden = false;
  els.newBtn.hidden = false;
  placeBarItems();
  rail.applyPlaceVisibility();
  rail.tips.visit();
  els.pdfPages.replaceChildren();
  els.toc.replaceChildren();
  // A run still going for the manuscript left behind no longer shows its progress here.
  views.contents.finishProgress();
  els.tocStatus.textContent = '';
  els.counts.replaceChildren();
  views.results.clearSummary();
  redrawPlaces();
  setArticlePending();
  if (analysing) setView('pdf');
}

function showLibrary() {
  views.results.closeResults();
  views.find.clear();
  els.findBar.hidden = true;
  centre.layout();
  els.workspace.hidden = true;
  els.newBtn.hidden = true;
  els.issuesReportBtn.hidden = true;
  els.landing.hidden = false;
  els.pdfPages.replaceChildren();
  state.openKey = '';
  state.docText = '';
  state.countsText = '';
  redrawPlaces();
  views.library.render();
}

// The open manuscript's run: every view hook first checks that its manuscript is still open.
function runOpenManuscript(meta, start, busy = 'Reading on this device…') {
  state.openKey = meta.pdfKey;
  state.analysingKey = meta.pdfKey;
  state.docText = '';
  state.countsText = '';
  views.chat.refresh();
  views.comments.refresh();
  views.contents.render([]);
  setHtml(els.pdfPages, loadingBlock('Rendering pages…'));
  views.pages.resetPages();
  setHtml(els.counts, loadingBlock('Computing counts…'));
  views.results.clearSummary();
  redrawPlaces();
  setBusyStatus(busy);
  views.contents.startProgress();

  const isOpen = () => isOpenKey(meta.pdfKey);
  const whileOpen = (fn) => (...args) => {
    if (isOpen()) fn(...args);
  };
  const labels = new Set();
  const view = {
    key(pdfKey) {
      const open = isOpen();
      if (state.analysingKey === meta.pdfKey) state.analysingKey = pdfKey;
      meta.pdfKey = pdfKey;
      if (!open) return;
      state.openKey = pdfKey;
      views.chat.refresh();
      views.comments.refresh();
    },
    status: whileOpen((text) => setBusyStatus(text)),
    stage: whileOpen((id) => views.contents.setStage(id)),
    page: whileOpen((page) => {
      if (page?.total > 0) views.contents.setRenderPct(page.page / page.total);
      views.pages.streamPage(page);
      articleView.fillCrops(els.articleView);
      views.locator.runPendingJumpFor(page?.page);
    }),
    docText: whileOpen((text) => {
      state.docText = text;
      views.chat.refresh();
    }),
    section: whileOpen((section) => views.contents.addSection(section, labels)),
    sections: whileOpen((sections) => views.contents.render(sections)),
    article: whileOpen((article, record) => {
      articleView.markTablesPending(article);
      views.results.setArticle(article);
      applyArticle(record);
    }),
    table: whileOpen((item) => {
      articleView.markTablesPending({ displayItems: [item] }, false);
      articleView.replaceTableFigure(els.articleView, item);
      articleView.fillCrops(els.articleView);
    }),
    tableSeat: whileOpen((item) => {
      if (item.absent) articleView.markTablesPending({ displayItems: [item] }, false);
      articleView.replaceTableFigure(els.articleView, item);
      articleView.fillCrops(els.articleView);
    }),
    counts: whileOpen((counts) => {
      state.countsText = countsTextOf(counts);
      views.contents.setTitle(typeof counts?.title === 'string' ? counts.title : '');
      setPagesNotice(counts);
      views.results.renderCounts(counts);
    }),
    crosscheck: whileOpen((crosscheck, record) => {
      views.results.setCrossCheck(crosscheck);
      if (record.counts) views.results.renderCounts(record.counts);
      drawNumbers();
    }),
    done(record) {
      if (state.analysingKey === record.pdfKey) state.analysingKey = null;
      if (isOpen()) {
        views.pages.flushRemaining();
        views.locator.flushPendingJump();
        views.contents.finishProgress();
        views.contents.render(record.sections);
        articleView.markTablesPending(record.article, false);
        applyArticle(record);
        articleView.markMissingCrops(els.articleView);
        els.tocStatus.textContent = `Done · ${sectionsNoun(record.sections.length)}`;
        dropLoadingBlock();
        views.results.analysisSettled();
      }
      views.library.render();
      if (isOpenKey(record.pdfKey)) redrawPlaces({ autoRun: true });
    },
    error(message, record) {
      if (state.analysingKey === meta.pdfKey) state.analysingKey = null;
      views.library.render();
      if (!isOpen()) return;
      if (state.articleState === 'pending') {
        state.articleState = 'absent';
        setView('pdf');
      }
      if (hasTables(record.article)) {
        articleView.markTablesPending(record.article, false);
        if (state.articleState === 'ready') applyArticle(record);
      }
      views.results.analysisSettled();
      redrawPlaces();
      views.pages.hideProgress();
      views.contents.finishProgress();
      els.tocStatus.textContent = `Error: ${message}`;
      dropLoadingBlock();
    },
  };
  return recorder.run(meta, start, view, { front: true });
}

function analyzeFile(file) {
  openWorkspace({ analysing: true });
  return runOpenManuscript(metaOf(file), (hooks) => core.analyze(file, hooks, { toc: tocOn() }));
}

function reanalyzeCurrent(busy) {
  const pdfKey = state.openKey;
  if (!pdfKey || typeof core.reanalyze !== 'function') return undefined;
  const record = library.getRecord(pdfKey);
  const meta = { pdfKey, name: record?.name ?? '', size: record?.size ?? 0 };
  return runOpenManuscript(meta, (hooks) => core.reanalyze(pdfKey, hooks), busy);
}

function onReanalyze(pdfKey, busy = 'Re-analyzing this manuscript…') {
  if (!library.getRecord(pdfKey) || typeof core.reanalyze !== 'function') return;
  openWorkspace({ analysing: true });
  state.openKey = pdfKey;
  state.docText = '';
  state.countsText = '';
  views.chat.refresh();
  views.comments.refresh();
  reanalyzeCurrent(busy);
}

function onOpen(pdfKey) {
  const record = library.getRecord(pdfKey);
  if (!record) return;
  if (madeByEarlierEngine(record)) {
    onReanalyze(pdfKey, 'Updating this manuscript to the latest engine…');
    return;
  }
  openWorkspace();
  state.openKey = pdfKey;
  state.docText = typeof record.docText === 'string' ? record.docText : '';
  state.countsText = countsTextOf(record.counts);
  const sections = Array.isArray(record.sections) ? record.sections : [];
  views.contents.setTitle(record.title || record.counts?.title || '');
  views.contents.render(sections);
  views.results.setCrossCheck(record.crosscheck ?? null);
  views.results.setArticle(record.article ?? null);
  if (record.counts) {
    views.results.renderCounts(record.counts);
    setPagesNotice(record.counts);
  }
  views.chat.refresh();
  views.comments.refresh();
  redrawPlaces();
  applyArticle(record);
  els.tocStatus.textContent = `${sectionsNoun(sections.length)} · from library`;
  setHtml(els.pdfPages, loadingBlock('Loading pages…'));
  views.pages.resetPages();
  reloadPages(pdfKey);
}

function reloadPages(pdfKey) {
  const whileOpen = (fn) => (...args) => {
    if (isOpenKey(pdfKey)) fn(...args);
  };
  const endOfPages = () => {
    views.pages.flushRemaining();
    views.locator.flushPendingJump();
    articleView.fillCrops(els.articleView);
    articleView.markMissingCrops(els.articleView);
    dropLoadingBlock();
  };
  queue.runCoreOp((hooks) => core.openFromLibrary(pdfKey, hooks), {
    onDocText: whileOpen((text) => {
      if (state.docText) return;
      state.docText = text;
      views.chat.refresh();
    }),
    onPage: whileOpen((page) => {
      views.pages.streamPage(page);
      articleView.fillCrops(els.articleView);
      views.locator.runPendingJumpFor(page?.page);
    }),
    onStatus: whileOpen((text) => setBusyStatus(text)),
    onDone: whileOpen(endOfPages),
    onError: whileOpen((message) => {
      views.pages.hideProgress();
      dropLoadingBlock();
      els.tocStatus.textContent = `Could not load pages: ${message}`;
    }),
  }, { front: true });
}

function nudgeSetup() {
  const card = els.setupCard;
  card.classList.remove('nudge');
  void card.offsetWidth; // restart the nudge when it is already playing
  card.classList.add('nudge');
  clearTimeout(nudgeSetup.timer);
  nudgeSetup.timer = setTimeout(() => card.classList.remove('nudge'), NUDGE_MS);
}

// Several PDFs at once: the new ones run in the background, each with its job row.
function queueInBackground(files) {
  showLibrary();
  views.library.showAll();
  for (const file of files) {
    const meta = metaOf(file);
    if (library.getRecord(meta.pdfKey) || views.library.hasJob(meta.pdfKey)) continue;
    views.library.addJob(meta);
    recorder.run(meta, (hooks) => core.analyze(file, hooks, { toc: tocOn() }), {
      status: (text) => views.library.setJobStatus(meta.pdfKey, text),
      done: () => views.library.removeJob(meta.pdfKey),
      error: (message) => views.library.failJob(meta.pdfKey, message),
    });
  }
  views.library.render();
}

function openFiles(list) {
  const files = [...(list ?? [])].filter(isPdfFile);
  if (files.length === 0) return;
  if (!views.setup.isReady()) {
    nudgeSetup();
    return;
  }
  if (files.length === 1) analyzeFile(files[0]);
  else queueInBackground(files);
}

// --- steps 13 and 14 -------------------------------------------------------------------------

library.loadLibrary().then(() => views.library.render());

for (const pick of [els.pickBtn, els.dzPick]) pick.addEventListener('click', () => els.file.click());
els.file.addEventListener('change', () => {
  openFiles(els.file.files);
  els.file.value = '';
});
els.newBtn.addEventListener('click', showLibrary);

const root = document.documentElement;
for (const type of ['dragenter', 'dragover']) {
  document.addEventListener(type, (event) => {
    event.preventDefault();
    if (!els.landing.hidden) els.dropzone.classList.add('hot');
  });
}
document.addEventListener('dragleave', (event) => {
  if (event.target === root) els.dropzone.classList.remove('hot');
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  els.dropzone.classList.remove('hot');
  openFiles(event.dataTransfer?.files);
});

watchWorkspaceClasses(els.workspace, placeBarItems);

document.addEventListener('click', (event) => {
  const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
  if (!link || link.target !== '_blank' || !/^https?:\/\//.test(link.href)) return;
  event.preventDefault();
  core.openUrl(link.href).catch(noop);
});

// The page's own tests reach the views and the shell's state through this.
if (testHooks) window.__vtShell = { views, articleView, state, rail, library, core, setUiScale };
