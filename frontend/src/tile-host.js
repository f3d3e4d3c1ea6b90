// The tile host: turns tile definitions into tile faces and pane bodies, and runs the model jobs a
// tile may have, storing their results per tile and manuscript.
import { html } from './html.js';
import { countedIn, journalSectionsOf, setCountedIn } from './journal-sections.js';
import { areaRow, elementOf, emptyNote } from './results-blocks.js';
import { forgetRegistry } from './forget-registry.js';
import { isPlainObject, readObject, writeEvicting, writeJson } from './storage.js';

const JOBS_KEY = 'vt_doriv_tile_jobs_v1';
const TONES = ['ok', 'warn', 'bad', 'info'];
const SEP = '\n';

const noop = () => {};
const isView = (v) => isPlainObject(v) && typeof v.title === 'string' && typeof v.build === 'function';
const nonEmpty = (v) => typeof v === 'string' && v !== '';

// The problems of a tile's area rows, as messages; the rows are drawn anyway.
export function rowProblems(rows) {
  if (!Array.isArray(rows) || rows.length === 0) return ['areas(…) must return at least one row'];
  return rows.flatMap((row, i) => {
    const out = ['key', 'label', 'verdict'].filter((f) => !nonEmpty(row?.[f])).map((f) => `row ${i}: ${f} missing`);
    if (!TONES.includes(row?.tone)) out.push(`row ${i}: tone ${row?.tone} is not one of ok, warn, bad, info`);
    if (row?.open !== null && !isView(row?.open)) out.push(`row ${i}: open must be a view ({ title, build }) or null`);
    if (row?.action !== undefined && !(nonEmpty(row.action?.label) && typeof row.action?.run === 'function')) {
      out.push(`row ${i}: action must be { label, run }`);
    }
    return out;
  });
}

// The job store flattened to one entry per tile and manuscript, so the oldest can be dropped.
function storedJobs() {
  const flat = {};
  for (const [tile, byPdf] of Object.entries(readObject(JOBS_KEY))) {
    if (!isPlainObject(byPdf)) continue;
    for (const [pdfKey, entry] of Object.entries(byPdf)) if (isPlainObject(entry)) flat[`${tile}${SEP}${pdfKey}`] = entry;
  }
  return flat;
}

function nested(flat) {
  const out = {};
  for (const [id, entry] of Object.entries(flat)) {
    const [tile, pdfKey] = [id.slice(0, id.indexOf(SEP)), id.slice(id.indexOf(SEP) + 1)];
    (out[tile] ??= {})[pdfKey] = entry;
  }
  return out;
}

export function createTileHost({ getCtx, lookups = null, chatComplete = null, openDetailView = noop, refresh = noop, extras = {} }) {
  const running = new Set();
  const failed = new Set();
  const attempted = new Set();
  const kept = new Map(); // this page's results, should storage refuse them
  const jobId = (def, pdfKey) => `${def.key}${SEP}${pdfKey}`;
  // A manuscript removed from the library takes its tile results with it.
  forgetRegistry.join((pdfKey) => {
    const mine = (id) => id.slice(id.indexOf(SEP) + 1) === pdfKey;
    for (const id of [...kept.keys()]) if (mine(id)) kept.delete(id);
    const all = storedJobs();
    if (Object.keys(all).some(mine)) writeJson(JOBS_KEY, nested(Object.fromEntries(Object.entries(all).filter(([id]) => !mine(id)))));
  });

  function storedResult(def, ctx) {
    if (!def.job || !ctx.pdfKey) return null;
    const id = jobId(def, ctx.pdfKey);
    const entry = kept.get(id) ?? storedJobs()[id];
    return entry && entry.sig === def.job.sig(ctx) ? entry.result ?? null : null;
  }

  function store(def, pdfKey, sig, result) {
    const id = `${def.key}${SEP}${pdfKey}`;
    const entry = { sig, at: Date.now(), result };
    kept.set(id, entry);
    const all = { ...storedJobs(), [id]: entry };
    writeEvicting(JOBS_KEY, all, (entry) => entry?.at, undefined, { keep: [id], pack: nested });
  }

  function jobState(def, ctx) {
    const id = ctx.pdfKey ? jobId(def, ctx.pdfKey) : '';
    return { result: storedResult(def, ctx), running: running.has(id), failed: failed.has(id) };
  }

  function startJob(def) {
    const ctx = getCtx();
    if (!def.job || !ctx.pdfKey) return;
    const id = jobId(def, ctx.pdfKey);
    if (running.has(id) || failed.has(id) || storedResult(def, ctx) !== null) return;
    const sig = def.job.sig(ctx);
    running.add(id);
    refresh(def.key);
    Promise.resolve()
      .then(() => def.job.run(ctx, { llm: chatComplete }))
      .then((result) => store(def, ctx.pdfKey, sig, result), () => failed.add(id))
      .finally(() => {
        running.delete(id);
        if (getCtx().pdfKey === ctx.pdfKey) refresh(def.key);
      });
  }

  function tileSpec(def) {
    const ctx = getCtx();
    let face = {};
    try {
      face = def.tile(ctx, { lookups }) ?? {};
    } catch (error) {
      console.error(`tile ${def.key}:`, error);
    }
    return { ...face, key: def.key, label: def.label, unit: '', open: () => openDetailView(def.key) };
  }

  function drawAreas(def, ctx, paneExtras, body, tools) {
    const rows = def.pane.areas(ctx, paneExtras);
    const problems = rowProblems(rows);
    if (problems.length > 0) console.error(`tile ${def.key}: ${problems.join('; ')}`);
    const card = elementOf(html`<div class="registry-card is-done au-overview ref-overview ref-areas tile-pane" data-tile="${def.key}">${def.pane.about ? html`<p class="registry-note">${def.pane.about}</p>` : ''}</div>`);
    for (const row of Array.isArray(rows) ? rows : []) {
      const section = areaRow(card, row?.key ?? '', row?.label ?? '', row?.verdict ?? '', row?.tone, isView(row?.open) ? () => tools.openSubView(row.open) : null);
      if (row?.action?.label && typeof row.action.run === 'function') section.append(actionButton(row.action));
    }
    body.append(card);
  }

  function actionButton(action) {
    const button = elementOf(html`<button type="button" class="registry-check btn btn-sm" ${action.title ? html`data-tip="${action.title}"` : ''}>${action.label}</button>`);
    button.addEventListener('click', async (event) => {
      event.stopPropagation();
      button.disabled = true;
      button.textContent = action.busy || 'Working…';
      try {
        await action.run();
      } catch {
        button.disabled = false;
        button.textContent = 'Try again';
      }
    });
    return button;
  }

  // A builder of the tile's pane body.
  function tilePane(def, { initial = null } = {}) {
    return (body, tools) => {
      const ctx = getCtx();
      const empty = def.pane.empty?.(ctx);
      if (empty) {
        body.append(emptyNote(empty));
        return;
      }
      const paneExtras = {
        job: def.job ? jobState(def, ctx) : { result: null, running: false, failed: false },
        locateQuote: tools.locateQuote,
        jumpMention: tools.jumpMention,
        lookups,
        journalSections: { countedIn, setCountedIn, journalSectionsOf },
        allowanceNote: null,
        ...extras,
      };
      if (def.pane.view) def.pane.view(ctx, paneExtras).build(body, tools);
      else drawAreas(def, ctx, paneExtras, body, tools);
      if (initial && def.pane.initialView) tools.openSubView(def.pane.initialView(ctx, initial, paneExtras));
    };
  }

  function autoRun(defs, enabled) {
    if (typeof chatComplete !== 'function') return;
    const ctx = getCtx();
    if (!ctx.pdfKey) return;
    for (const def of defs) {
      if (!def.job || !enabled(def.key)) continue;
      const id = jobId(def, ctx.pdfKey);
      if (attempted.has(id) || !def.job.ready(ctx)) continue;
      attempted.add(id);
      startJob(def);
    }
  }

  return {
    get ctx() {
      return getCtx();
    },
    tileSpec,
    tilePane,
    autoRun,
    running(def) {
      const pdfKey = getCtx().pdfKey;
      return def.job && pdfKey && running.has(jobId(def, pdfKey)) ? def.job.chip : null;
    },
  };
}
