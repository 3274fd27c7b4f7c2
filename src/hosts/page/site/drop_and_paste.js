// Files dropped anywhere on the page, and pattern text pasted (outside a
// text field) or put in the pattern field, go the way of the file chooser
// (library_add.js).
'use strict';

// Whether an event's target takes text of its own, so that a paste there is
// left to it.
function takesText(target) {
  return Boolean(target && target.closest &&
                 target.closest('input, textarea, select, [contenteditable]'));
}

// Whether a drag holds files (or text), which the page takes.
function dragHoldsSomething(event) {
  var types = event.dataTransfer ? Array.from(event.dataTransfer.types || []) : [];
  return types.indexOf('Files') >= 0 || types.indexOf('text/plain') >= 0;
}

// The files of a drop, and a sentence for each thing dropped that is no file
// (a folder): {files, refused}.
function droppedFiles(data) {
  var files = [];
  var refused = [];
  var items = data.items ? Array.from(data.items) : [];
  if (items.length === 0) return {files: Array.from(data.files || []), refused: refused};
  items.forEach(function(item) {
    if (item.kind !== 'file') return;
    var entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    var file = item.getAsFile();
    if (entry && entry.isDirectory) {
      refused.push('Not added: \'' + (entry.name || (file && file.name) || 'the folder') +
                   '\' is a folder; drop the files in it instead.');
    } else if (file) {
      files.push(file);
    }
  });
  return {files: files, refused: refused};
}

var dropTarget = document.documentElement;

document.addEventListener('dragover', function(event) {
  if (!dragHoldsSomething(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  dropTarget.classList.add('dragging');
});

document.addEventListener('dragleave', function(event) {
  if (!event.relatedTarget) dropTarget.classList.remove('dragging');
});

document.addEventListener('drop', function(event) {
  dropTarget.classList.remove('dragging');
  var data = event.dataTransfer;
  if (!data) return;
  // Text dropped into a field is the field's.
  var dropped = droppedFiles(data);
  if (dropped.files.length === 0 && dropped.refused.length === 0) {
    if (takesText(event.target)) return;
    var text = data.getData('text/plain');
    if (!text) return;
    event.preventDefault();
    addPatternText(text);
    return;
  }
  // The browser would otherwise leave the page for the file.
  event.preventDefault();
  addFiles(dropped.files, dropped.refused);
});

// A paste outside a text field: its files, else its text, added.
function takePaste(event) {
  if (takesText(event.target) || !event.clipboardData) return;
  var files = Array.from(event.clipboardData.files || []);
  var text = event.clipboardData.getData('text/plain');
  if (files.length === 0 && !text) return;
  event.preventDefault();
  if (files.length > 0) addFiles(files); else addPatternText(text);
}

document.addEventListener('paste', takePaste);

document.getElementById('add-pattern').addEventListener('click', function() {
  var field = document.getElementById('pattern-text');
  addPatternText(field.value).then(function(outcome) {
    if (outcome && outcome.name) field.value = '';
  });
});
