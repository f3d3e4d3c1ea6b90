// The plugin host on a page of its own, with synthetic plugin records, for the host's browser
// tests. window.startHost({ids, pdfKey, docText}) makes a host of the named records; the runs of
// async records wait in window.runs until the test settles them, and the container's guideline
// list waits in window.builds.
import { createChecksHost } from '../../src/checks-host.js';
import { html, setHtml } from '../../src/html.js';
import { installTooltips } from '../../src/tooltip.js';

installTooltips(document);

window.runs = {};
window.builds = [];
window.opened = [];

const waitingRun = (id) => (ctx, opts) => new Promise((resolve, reject) => {
  window.runs[id] = { ctx, opts, resolve, reject };
});
const showN = (result, body) => {
  body.textContent = `n=${result.n}`;
};
const summaryN = (result) => ({ tone: 'ok', text: `${result.n} found` });

const GUIDELINES = html`<p class="ga-note">Reporting guidelines.</p>
<h4 class="ga-head">Matched this manuscript (2)</h4>
<button type="button" class="ga-item">CONSORT Randomised trials</button>
<button type="button" class="ga-item">SPIRIT Trial protocols</button>
<h4 class="ga-head">In this container (3)</h4>
<button type="button" class="ga-item">STROBE Observational studies</button>
<button type="button" class="ga-item">PRISMA Systematic reviews</button>
<button type="button" class="ga-item">CARE Case reports</button>`;

// A guideline sheet as the guideline views open it: the window marked, a back button to close it.
function openSheet(list, guide) {
  const modal = list.closest('.report-modal');
  modal.classList.add('has-detail');
  const slider = document.createElement('div');
  slider.className = 'gv-slider is-open';
  setHtml(slider, html`<button type="button" class="gv-back">Back</button><h3 class="gv-name">${guide}</h3>`);
  slider.querySelector('.gv-back').addEventListener('click', () => {
    modal.classList.remove('has-detail');
    slider.remove();
  });
  list.parentElement.append(slider);
}

// Each build waits for the test: release(markup) lists it, releaseEmpty() lists nothing, fail()
// makes it throw.
const waitingBuild = (body, helpers, result, guide) => new Promise((resolve, reject) => {
  window.builds.push({
    guide,
    result,
    release(markup = GUIDELINES) {
      setHtml(body, markup);
      if (guide) openSheet(body, guide);
      resolve();
    },
    releaseEmpty: () => resolve(),
    fail: () => reject(new Error('catalogue missing')),
  });
});

const base = (id, label, fields) => ({ id, label, facet: 'Research', description: `${label}: what it does.`, ...fields });

const FIXTURES = {
  invalid: base('invalid', 'Invalid', { kind: 'gadget' }),
  instant: base('instant', 'Word count', {
    kind: 'instant',
    compute: (ctx) => ({ n: ctx.docText.split(/\s+/).filter(Boolean).length }),
    render: showN, summary: summaryN, headerBar: (r) => `${r.n} words`,
  }),
  broken: base('broken', 'Broken compute', { kind: 'instant', compute: () => { throw new Error('no text'); }, render: showN }),
  badRender: base('badRender', 'Broken render', { kind: 'instant', compute: () => ({}), render: () => { throw new Error('bad markup'); } }),
  feature: base('feature', 'A feature', {
    kind: 'feature', bare: true, lede: 'What the feature shows.',
    mount: () => Object.assign(document.createElement('div'), { className: 'mounted', textContent: 'mounted' }),
  }),
  nothing: base('nothing', 'Mounts nothing', { kind: 'feature', mount: () => null }),
  tab: base('tab', 'A place', { kind: 'tab', tab: 'chat' }),
  manual: base('manual', 'Quality guidelines', {
    kind: 'async', manual: true, run: waitingRun('manual'), render: showN, summary: summaryN,
    issues: (r) => r.bad ?? [], about: { build: waitingBuild },
    runPrompt: 'See [which ones](*) and [CONSORT](consort) before you run it.',
  }),
  auto: base('auto', 'Auto check', { kind: 'async', run: waitingRun('auto'), render: showN, summary: summaryN }),
  storedAuto: base('storedAuto', 'Stored check', { kind: 'async', run: waitingRun('storedAuto'), render: showN, summary: summaryN }),
  noRerun: base('noRerun', 'Once only', { kind: 'async', manual: true, noRerun: true, run: waitingRun('noRerun'), render: showN }),
  progress: base('progress', 'Long check', {
    kind: 'async', manual: true, showsProgress: true, run: waitingRun('progress'), render: showN,
    runPrompt: 'Reads [every page](pages) slowly.',
  }),
  container: base('container', 'Extra GUIDELINES', {
    facet: 'Guidelines', kind: 'async', group: 'guidelines', manual: true, shortLabel: 'Extra', tagline: 'What else it checks',
    run: waitingRun('container'), summary: summaryN, about: { build: waitingBuild },
  }),
  noted: base('noted', 'Formatting', {
    kind: 'instant', elsewhere: true, headOnly: true, compute: () => ({ left: 2 }),
    headNote: (r) => `${r.left} for the author`, open: (r) => { window.openedRecord = r; },
  }),
  silent: base('silent', 'Nothing yet', { kind: 'instant', elsewhere: true, headOnly: true, compute: () => null, open: () => {} }),
};

const byId = (id) => document.getElementById(id);

window.startHost = ({ ids, pdfKey = 'paper.pdf:7', docText = 'one two three' }) => {
  window.ctx = { pdfKey, docText };
  window.runs = {};
  window.builds = [];
  window.opened = [];
  window.host = createChecksHost({
    sectionEl: byId('sections'),
    groupEls: { guidelines: byId('guidelines') },
    guides: {
      root: byId('guidesModal'), backdrop: byId('guidesBackdrop'), close: byId('guidesModalClose'),
      facets: byId('guidesFacets'), title: byId('guidesPaneTitle'), body: byId('guidesBody'), search: byId('guidesSearch'),
    },
    summaryEl: byId('summary'),
    registry: ids.map((id) => FIXTURES[id]),
    getCtx: () => window.ctx,
    helpers: {
      openResultsView: (view) => {
        window.opened.push(view.title);
        window.lastView = view;
      },
    },
  });
  return window.host.plugins().map((p) => p.id);
};
