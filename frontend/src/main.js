// The front end's entry module: starts the page in a fixed order and ends the boot page's
// error fallback once its first steps have run.
import { hydrateIcons } from './icons.js';
import { createMoreMenu } from './more-menu.js';
import { installDetailsMotion } from './motion.js';
import { installTooltips } from './tooltip.js';

// Names of the boot page's regions that views receive; each is the element's id.
const REGISTRY_IDS = [
  'landing', 'findBar', 'libTable', 'libRows', 'folderNav', 'libViewTitle', 'libEmpty', 'libSelect',
  'libSelectBar', 'libSelectCount', 'libSelectAll', 'libSelectRemove', 'libSelectDone', 'dropzone',
  'workspace', 'pickBtn', 'splash', 'setupCard', 'setupTasks', 'setupError', 'setupErrorText',
  'setupRetry', 'newBtn', 'leftBar', 'checksToolsBtn', 'moreBtn', 'moreMenu', 'aboutBtn', 'runModal',
  'runBackdrop', 'runBody', 'runClose', 'file', 'pdfPages', 'pageProgress', 'formatBtn', 'articleView',
  'toc', 'tocStatus', 'counts', 'reviewSummary', 'resultsPanel', 'resultsTitle', 'resultsBack',
  'resultsMeta', 'resultsBody', 'resultsClose', 'resultsBackdrop', 'issuesReportBtn', 'issuesModal',
  'issuesBackdrop', 'issuesBody', 'issuesClose', 'issuesSavePdf', 'issuesCopy', 'reportsTabs',
  'reportsScope', 'reportsEmail', 'reportsDownload', 'issuesStatus',
];

function elementRegistry() {
  const els = {};
  for (const id of REGISTRY_IDS) els[id] = document.getElementById(id);
  els.paneLeft = document.querySelector('.pane-left');
  els.runTitle = document.querySelector('#runModal .run-title');
  return els;
}

installDetailsMotion(document);
const els = elementRegistry();
createMoreMenu({ button: els.moreBtn, menu: els.moreMenu });
window.__vtBooted = true;
hydrateIcons(document);
installTooltips(document);
