#!/usr/bin/env python3
"""Checks that the concern folders of the core logic library include each other one way only.

Reflection < Values < Records < Database < Rules < Battle; Lua stands beside Reflection.
A header or source may include its own folder and the folders below it. The forward header of
the records and the abstract database interface declare names only and may be included anywhere.

In the map library the field-descriptor engine's definitions come only through Json/MapJsonEngine.hpp,
which declares the library's exported instances first.
"""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'Core', 'Logic')
RANK = {'Reflection': 0, 'Lua': 0, 'Values': 1, 'Records': 2, 'Database': 3, 'Rules': 4, 'Battle': 5}
ANYWHERE = {'Records/LibraryFwd.hpp', 'Database/IGameDatabase.hpp'}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

failures = []
for group in RANK:
    folder = os.path.join(ROOT, group)
    for dirpath, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith(('.hpp', '.cpp')):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding='utf-8') as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                head = target.split('/', 1)[0]
                if head not in RANK or target in ANYWHERE:
                    continue
                if RANK[head] > RANK[group] or (RANK[head] == RANK[group] and head != group):
                    failures.append(f'{os.path.relpath(path, ROOT)}: includes "{target}" from a higher layer')
            if group in RANK:
                for target in INCLUDE.findall(text):
                    if '/' not in target and os.path.exists(os.path.join(ROOT, target)):
                        failures.append(f'{os.path.relpath(path, ROOT)}: "{target}" must name its folder')

MAP_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'Map')
ENGINE_GATE = os.path.join('MapUtil', 'Json', 'MapJsonEngine.hpp')
for dirpath, _, files in os.walk(MAP_ROOT):
    for name in sorted(files):
        if not name.endswith(('.hpp', '.cpp')):
            continue
        path = os.path.join(dirpath, name)
        if os.path.relpath(path, MAP_ROOT) == ENGINE_GATE:
            continue
        with open(path, encoding='utf-8') as f:
            if 'Reflection/ReflectionImpl.hpp' in INCLUDE.findall(f.read()):
                failures.append(f'{os.path.relpath(path, MAP_ROOT)}: includes "Reflection/ReflectionImpl.hpp"; '
                                'include "Json/MapJsonEngine.hpp" instead')

for line in failures:
    print(line)
if failures:
    print(f'check-layering: {len(failures)} include(s) against the layering', file=sys.stderr)
    sys.exit(1)
print('check-layering: ok')
