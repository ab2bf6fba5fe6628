#!/usr/bin/env python3
"""Lints the app's QML and fails on any warning of ours.

Qt 6.4's qmllint also reports things that are not faults of ours (its type tables
miss some of Qt's own types and the methods of JavaScript values); those messages,
and only those, are let through (KNOWN), each with its reason.

Every file with delegates or components of its own declares them bound
(pragma ComponentBehavior: Bound) or says in a comment why it cannot.
It also fails where a file of bound components (pragma ComponentBehavior: Bound)
has a component that Qt 6.4 cannot make there: a Loader, a view's header, footer,
highlight or section header, or another file's Component property, given one of
its components, makes nothing and prints "Cannot instantiate bound component
outside its creation context".

Each check first runs on a small faulty file of its own, so that a check that
ran nothing or saw nothing fails instead of passing.

run_qmllint.py QMLLINT FILES_LIST WORK_DIR FIXTURE BOUND_FIXTURE IMPORT_DIR...
"""
import json
import re
import subprocess
import sys
from pathlib import Path

KNOWN = [
    # Qt.callLater is a function; 6.4 types it as a JavaScript value.
    r'^Property "callLater" is a QJSValue property',
    # 6.4's built-in types have no 64-bit integer: Qt's own (MediaPlayer.position)
    # and our qint64 properties (entry ids, sizes) are "not found".
    r'^Type "qlonglong" of property "\w+" not found',
    r'^(No type found for property|Cannot deduce type of alias) "(entryId|folderId)"',
    # Keys of a JavaScript object handed over as a map, and the methods of
    # JavaScript values (arrays, URLs), are unknown to 6.4.
    r'^Property "\w+" not found on type "QVariantMap"',
    r'^Property "(map|filter|some|indexOf|join)" not found on type "(QVariantList|QStringList)"',
    r'^Property "toString" not found on type "QUrl"',
]


def lint(qmllint, imports, report, files):
    """The warnings of ours, as "file:line:column: message"."""
    args = [qmllint, '--bare']
    for i in imports:
        args += ['-I', i]
    subprocess.run(args + ['--json', str(report)] + [str(f) for f in files],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    data = json.loads(report.read_text())
    if not data.get('files'):
        sys.exit('qmllint read no file')
    ours = []
    for f in data['files']:
        for w in f.get('warnings', []):
            if w.get('type') not in ('warning', 'critical'):
                continue
            msg = w.get('message', '')
            if any(re.search(k, msg) for k in KNOWN):
                continue
            ours.append(f"{f['filename']}:{w.get('line', 0)}:{w.get('column', 0)}: {msg}")
    return ours


VIEWS = {'ListView', 'GridView', 'PathView', 'TableView'}
OPEN = re.compile(r'(?:^|[\s:;])([A-Z][\w.]*)\s*\{')


def unmakeable_bound_components(path, component_properties):
    """Lines of a bound file that give Qt 6.4 a component it cannot make there."""
    text = path.read_text()
    if not re.search(r'^pragma ComponentBehavior:\s*Bound', text, re.M):
        return []
    component_ids = set(re.findall(r'\bComponent\s*\{\s*id:\s*(\w+)', text))
    found = []
    stack = []  # the object type (or "js") of each open brace
    for n, raw in enumerate(text.splitlines(), 1):
        line = re.sub(r'//.*$', '', re.sub(r'"(?:[^"\\]|\\.)*"', '""', raw))
        enclosing = next((t for t in reversed(stack) if t != 'js'), '')
        # Each "name: value" of the line (several may share one: "Loader { a: b }").
        for prop in re.finditer(r'(?:^|[{;])\s*([\w.]+)\s*:\s*([^;}]*)', line):
            name, value = prop.group(1), prop.group(2)
            inline = re.match(r'[A-Z][\w.]*\s*\{', value) is not None
            bad = None
            if name in ('section.delegate', 'highlight'):
                bad = name
            elif name in ('header', 'footer') and enclosing in VIEWS and inline:
                bad = f'{enclosing}.{name}'
            elif name == 'sourceComponent' and (inline or component_ids & set(re.findall(r'\w+', value))):
                bad = 'a Loader'
            elif enclosing in component_properties.get(name, ()) and inline:
                bad = f'the Component property "{name}" of {enclosing}'
            if bad:
                found.append(f'{path}:{n}: {bad} is given a component of this bound file')
        for m in re.finditer(r'\{|\}', line):
            if m.group() == '{':
                before = OPEN.search(line[:m.end()])
                stack.append(before.group(1) if before and before.end() == m.end() else 'js')
            elif stack:
                stack.pop()
    return found


COMPONENTS = re.compile(r'^\s*(?:[\w.]+\s*:\s*)?Component\s*\{|\bdelegate\s*:|sourceComponent\s*:\s*[A-Z][\w.]*\s*\{', re.M)


def unbound_without_reason(path):
    """A file with delegates or components of its own is bound, or says in a
    comment why it cannot be (a case Qt 6.4 cannot make: see above)."""
    text = path.read_text()
    if not COMPONENTS.search(text):
        return []
    if re.search(r'^pragma ComponentBehavior:\s*Bound', text, re.M):
        return []
    if re.search(r'//.*ComponentBehavior: Bound', text):
        return []
    return [f'{path}: components not bound (pragma ComponentBehavior: Bound), and no comment says why']


def main():
    qmllint, files_list, work, fixture, bound_fixture = sys.argv[1:6]
    imports = sys.argv[6:]
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    files = [Path(l) for l in Path(files_list).read_text().split('\n') if l.strip()]

    failures = []
    seen = lint(qmllint, imports, work / 'fixture.json', [fixture])
    if len(seen) < 2:
        failures.append(f'qmllint missed the faults of {fixture}: {seen}')
    seen = unbound_without_reason(Path(fixture))
    if len(seen) != 1:
        failures.append(f'the bound rule missed the unbound delegate of {fixture}')
    seen = unmakeable_bound_components(Path(bound_fixture), {})
    if len(seen) != 4:
        failures.append(f'the bound check saw {len(seen)} of the 4 faults of {bound_fixture}: {seen}')

    failures += lint(qmllint, imports, work / 'app.json', files)
    # Component properties of our types: name -> the types that declare one.
    component_properties = {}
    for f in files:
        for name in re.findall(r'^\s*(?:required\s+)?property\s+Component\s+(\w+)', f.read_text(), re.M):
            component_properties.setdefault(name, set()).add(f.stem)
    for f in files:
        failures += unmakeable_bound_components(f, component_properties)
        failures += unbound_without_reason(f)
    if failures:
        print('\n'.join(failures))
        sys.exit(f'{len(failures)} fault(s) of ours (above)')
    print(f'qmllint: {len(files)} files, no warning of ours')


if __name__ == '__main__':
    main()
