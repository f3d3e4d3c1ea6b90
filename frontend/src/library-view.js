// The library screen: the folder list, one row per analysed manuscript of the folder shown, the
// rows of background runs from multi-file drops, selection, and removal from the library.
import dayjs from 'dayjs';
import relativeTime from 'dayjs/plugin/relativeTime.js';
import { confirmDialog } from './confirm-dialog.js';
import { createFolderStore } from './folders.js';
import { forgetRegistry } from './forget-registry.js';
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { issueCount as defaultIssueCount } from './issue-list.js';
import { closePopupMenu, openPopupMenu } from './popup-menu.js';
import { spinner } from './spinner.js';

dayjs.extend(relativeTime);

const ALL = 'all';
const UNFILED = 'unfiled';
const NEW_FOLDER = 'New folder';
const RECENT_MS = 7 * 24 * 3600 * 1000;
const EARLIER_TIP = 'This analysis was made by an earlier version of the reader. Re-analyze to refresh it.';

// The analysis date as the row shows it and its tooltip.
export function analysisDate(at, now = Date.now()) {
  const when = dayjs(at);
  return {
    text: now - at < RECENT_MS ? when.from(dayjs(now)) : when.format('MMM D, YYYY'),
    tip: when.format('D MMMM YYYY, HH:mm'),
  };
}

// The two confirmations, by the records to remove.
export function removalQuestion(records) {
  if (records.length === 1) {
    const title = records[0].title || records[0].name || 'Untitled';
    return {
      title: 'Remove this manuscript?',
      body: `“${title}” and its analysis, notes and chat will be removed from the library. The PDF on your disk is not touched.`,
      action: 'Remove',
    };
  }
  return {
    title: `Remove ${records.length} manuscripts?`,
    body: 'Their analyses, notes and chat will be removed from the library. The PDFs on your disk are not touched.',
    action: `Remove ${records.length}`,
  };
}

const wholeNumber = (n) => Number.isInteger(n);

export function createLibraryView({
  els, library, onOpen = () => {}, onReanalyze = () => {}, numbersOn = () => true,
  folders = createFolderStore(), issueCount = defaultIssueCount, confirm = confirmDialog,
  forget = (pdfKey) => forgetRegistry.forget(pdfKey), now = Date.now,
}) {
  const jobs = new Map();
  const selected = new Set();
  let shown = ALL;
  let selecting = false;
  let readerVersion = null;
  let renaming = null; // {id, isNew}

  const folderExists = (id) => folders.listFolders().some((f) => f.id === id);
  const recordsShown = (records) => records.filter((r) => (shown === ALL ? true
    : shown === UNFILED ? folders.folderOf(r.pdfKey) === null : folders.folderOf(r.pdfKey) === shown));

  function countsOf(records) {
    const counts = new Map([[UNFILED, jobs.size]]);
    for (const record of records) {
      const id = folders.folderOf(record.pdfKey) ?? UNFILED;
      counts.set(id, (counts.get(id) ?? 0) + 1);
    }
    return counts;
  }

  function folderItem(id, name, count, { options = false } = {}) {
    const active = shown === id ? ' active' : '';
    if (renaming?.id === id) {
      return html`<div class="folder-item is-renaming${active}" data-folder="${id}">${icon('folder')}
<input class="field folder-rename" type="text" value="${name}" aria-label="Folder name"></div>`;
    }
    return html`<div class="folder-item${active}" role="button" tabindex="0" data-folder="${id}">${icon(id === ALL ? 'collection' : 'folder')}
<span class="folder-name">${name}</span><span class="folder-count">${count}</span>${options
  ? html`<button type="button" class="folder-options" title="Folder options" aria-label="Folder options">⋯</button>` : ''}</div>`;
  }

  function drawFolders(records, counts) {
    const list = folders.listFolders();
    const unfiled = counts.get(UNFILED) ?? 0;
    setHtml(els.folderNav, html`${folderItem(ALL, 'All manuscripts', records.length + jobs.size)}${list.map((f) => folderItem(f.id, f.name, counts.get(f.id) ?? 0, { options: true }))}${list.length > 0 && unfiled > 0 ? folderItem(UNFILED, 'Unfiled', unfiled) : ''}`);
    const field = els.folderNav.querySelector('.folder-rename');
    if (field) {
      field.focus();
      field.select();
    }
  }

  function titleOf(list) {
    if (shown === ALL) return 'All manuscripts';
    if (shown === UNFILED) return 'Unfiled';
    return list.find((f) => f.id === shown)?.name || 'Folder';
  }

  function recordRow(record) {
    const date = analysisDate(record.analyzedAt ?? 0, now());
    const parser = record.engine?.parser;
    const earlier = wholeNumber(readerVersion) && parser !== readerVersion;
    const count = issueCount(record, { numbers: numbersOn() });
    const isSelected = selected.has(record.pdfKey);
    return html`<tr class="${`lib-row${isSelected ? ' is-selected' : ''}`}" data-key="${record.pdfKey}" tabindex="0">
<td class="lib-col-check"><input type="checkbox" class="lib-check" aria-label="Select this manuscript"${isSelected ? html` checked` : ''}></td>
<td class="lib-col-date"><span class="lib-date" title="${date.tip}">${date.text}</span></td>
<td class="lib-col-title"><div class="lib-name">${record.title || record.name || 'Untitled'}</div><div class="lib-file">${record.name ?? ''}</div>${earlier
  ? html`<div class="lib-flag" title="${EARLIER_TIP}">Read by an earlier version</div>` : ''}</td>
<td class="lib-col-review num">${count > 0 ? html`<span class="pill pill--warn lib-count">${count}</span>` : html`<span class="lib-count">0</span>`}</td>
<td class="lib-col-actions"><button type="button" class="btn-icon lib-more" title="More actions" aria-label="More actions">${icon('three-dots')}</button></td></tr>`;
  }

  function jobRow(job) {
    return html`<tr class="lib-job" data-key="${job.pdfKey}">
<td class="lib-col-check"></td>
<td class="lib-col-date">${job.error ? '' : spinner('job-spinner')}</td>
<td class="lib-col-title"><div class="lib-name">${job.name}</div><div class="job-status">${job.status}</div></td>
<td class="lib-col-review num">${job.error ? html`<span class="pill pill--danger">Failed</span>` : html`<span class="pill">In progress</span>`}</td>
<td class="lib-col-actions">${job.error ? html`<button type="button" class="btn-icon job-dismiss" title="Dismiss" aria-label="Dismiss">✕</button>` : ''}</td></tr>`;
  }

  function drawSelection(rows) {
    els.libSelectBar.hidden = !selecting;
    els.landing.classList.toggle('is-selecting', selecting);
    els.libSelectCount.textContent = `${selected.size} selected`;
    els.libSelectRemove.disabled = selected.size === 0;
    const all = rows.length > 0 && rows.every((r) => selected.has(r.pdfKey));
    els.libSelectAll.textContent = all ? 'Select none' : 'Select all';
  }

  function render() {
    closePopupMenu();
    const records = library.listRecords();
    if (shown !== ALL && shown !== UNFILED && !folderExists(shown)) shown = ALL;
    const counts = countsOf(records);
    drawFolders(records, counts);
    els.libViewTitle.textContent = titleOf(folders.listFolders());
    const rows = recordsShown(records);
    const shownKeys = new Set(rows.map((r) => r.pdfKey));
    for (const key of [...selected]) if (!shownKeys.has(key)) selected.delete(key);
    const jobRows = shown === ALL || shown === UNFILED ? [...jobs.values()] : [];
    setHtml(els.libRows, html`${jobRows.map(jobRow)}${rows.map(recordRow)}`);
    const empty = records.length === 0 && jobs.size === 0;
    const nothingHere = rows.length === 0 && jobRows.length === 0;
    els.dropzone.hidden = !empty;
    els.libTable.hidden = empty || nothingHere;
    els.libEmpty.hidden = empty || !nothingHere;
    els.libSelect.hidden = empty || selecting || rows.length === 0;
    drawSelection(rows);
  }

  function show(id) {
    shown = id;
    render();
  }

  function startRenaming(id, isNew) {
    renaming = { id, isNew };
    render();
  }

  function newFolder() {
    const id = folders.createFolder(NEW_FOLDER);
    shown = id;
    return id;
  }

  function endRenaming(commit) {
    if (!renaming) return;
    const { id, isNew } = renaming;
    const field = els.folderNav.querySelector('.folder-rename');
    const name = field?.value.trim() ?? '';
    renaming = null;
    if (commit && name) folders.renameFolder(id, name);
    else if (isNew) folders.deleteFolder(id);
    render();
  }

  async function remove(keys) {
    const records = keys.map((k) => library.getRecord(k)).filter(Boolean);
    if (records.length === 0) return;
    if (!(await confirm({ ...removalQuestion(records), danger: true }))) return;
    await Promise.all(records.map(async ({ pdfKey }) => {
      await library.removeRecord(pdfKey);
      folders.assignFolder(pdfKey, null);
      forget(pdfKey);
      selected.delete(pdfKey);
    }));
    if (library.listRecords().length === 0) selecting = false;
    render();
  }

  function moveMenu(button, pdfKey) {
    const list = folders.listFolders();
    const current = folders.folderOf(pdfKey);
    const assign = (id) => () => {
      folders.assignFolder(pdfKey, id);
      render();
    };
    openPopupMenu(button, [
      ...list.map((f) => ({ label: f.name || 'Folder', icon: 'folder', active: f.id === current, run: assign(f.id) })),
      ...(list.length > 0 ? ['separator'] : []),
      ...(current ? [{ label: 'Remove from folder', run: assign(null) }] : []),
      {
        label: '+ New folder…',
        run: () => {
          folders.assignFolder(pdfKey, newFolder());
          startRenaming(shown, true);
        },
      },
    ]);
  }

  function rowMenu(button, pdfKey) {
    openPopupMenu(button, [
      { label: 'Re-analyze', icon: 'arrow-repeat', run: () => onReanalyze(pdfKey) },
      { label: 'Move to folder…', icon: 'folder', run: () => moveMenu(button, pdfKey) },
      'separator',
      { label: 'Remove from library…', icon: 'trash3', danger: true, run: () => remove([pdfKey]) },
    ]);
  }

  function folderMenu(button, id) {
    openPopupMenu(button, [
      { label: 'Rename…', icon: 'pencil', run: () => startRenaming(id, false) },
      {
        label: 'Delete folder',
        icon: 'trash3',
        danger: true,
        run: () => {
          folders.deleteFolder(id);
          if (shown === id) shown = ALL;
          render();
        },
      },
    ]);
  }

  function toggleSelected(pdfKey) {
    if (selected.has(pdfKey)) selected.delete(pdfKey);
    else selected.add(pdfKey);
    render();
  }

  const closest = (event, css) => (event.target instanceof Element ? event.target.closest(css) : null);

  els.libRows.addEventListener('click', (event) => {
    const dismiss = closest(event, '.job-dismiss');
    if (dismiss) {
      jobs.delete(dismiss.closest('tr').dataset.key);
      render();
      return;
    }
    const row = closest(event, 'tr.lib-row');
    if (!row) return;
    const { key } = row.dataset;
    const more = closest(event, '.lib-more');
    if (more) {
      event.stopPropagation();
      rowMenu(more, key);
    } else if (selecting || closest(event, '.lib-check')) {
      selecting = true;
      toggleSelected(key);
    } else {
      onOpen(key);
    }
  });
  els.libRows.addEventListener('keydown', (event) => {
    const row = closest(event, 'tr.lib-row');
    if (row && event.target === row && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      row.click();
    }
  });

  els.folderNav.addEventListener('click', (event) => {
    const options = closest(event, '.folder-options');
    const item = closest(event, '.folder-item');
    if (!item || item.classList.contains('is-renaming')) return;
    if (options) {
      event.stopPropagation();
      folderMenu(options, item.dataset.folder);
    } else {
      show(item.dataset.folder);
    }
  });
  els.folderNav.addEventListener('keydown', (event) => {
    if (event.target.classList?.contains('folder-rename')) {
      if (event.key === 'Enter' || event.key === 'Escape') {
        event.preventDefault();
        endRenaming(event.key === 'Enter');
      }
      return;
    }
    const item = closest(event, '.folder-item');
    if (item && event.target === item && (event.key === 'Enter' || event.key === ' ')) {
      event.preventDefault();
      show(item.dataset.folder);
    }
  });
  els.folderNav.addEventListener('focusout', (event) => {
    if (event.target.classList?.contains('folder-rename')) endRenaming(true);
  });

  els.newFolderBtn?.addEventListener('click', () => startRenaming(newFolder(), true));
  els.libSelect.addEventListener('click', () => {
    selecting = true;
    render();
  });
  els.libSelectDone.addEventListener('click', () => {
    selecting = false;
    selected.clear();
    render();
  });
  els.libSelectAll.addEventListener('click', () => {
    const rows = recordsShown(library.listRecords());
    const all = rows.length > 0 && rows.every((r) => selected.has(r.pdfKey));
    for (const r of rows) {
      if (all) selected.delete(r.pdfKey);
      else selected.add(r.pdfKey);
    }
    render();
  });
  els.libSelectRemove.addEventListener('click', () => remove([...selected]));

  const change = (fn) => (...args) => {
    fn(...args);
    render();
  };
  const job = (pdfKey) => jobs.get(pdfKey) ?? {};

  return {
    render,
    showAll: () => show(ALL),
    setReaderVersion(n) {
      if (!wholeNumber(n) || n === readerVersion) return;
      readerVersion = n;
      render();
    },
    hasJob: (pdfKey) => jobs.has(pdfKey),
    addJob: change(({ pdfKey, name, size }) => jobs.set(pdfKey, { pdfKey, name, size, status: 'Queued…', error: false })),
    setJobStatus: change((pdfKey, text) => {
      job(pdfKey).status = text;
    }),
    failJob: change((pdfKey, text) => {
      Object.assign(job(pdfKey), { status: text, error: true });
    }),
    removeJob: change((pdfKey) => jobs.delete(pdfKey)),
  };
}
