#!/usr/bin/env python3
# Writes tests/battle/data/fight_stage1.txt: a stage-1 fight of charged launches at enemies, a
# bolt burst at a locked enemy, a boost marker picked up mid-flight and a pause. Each touch is
# aimed from the last dump of the run so far (the program replays a script exactly under its
# seed), so run this again whenever the battle's behaviour changes:
#   tools/fight_script.py build/dev/mirajion
import json
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, 'tests', 'battle', 'data', 'fight_stage1.txt')
BIN = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'dev', 'mirajion')
WORK = tempfile.mkdtemp(prefix='mirajion-fight-')

script = [
    '# A fight on stage 1 under seed 7: charged launches at enemies, a bolt burst, a boost',
    '# marker picked up mid-flight, a pause and resume. Written by tools/fight_script.py, which',
    '# aims each touch from the run up to it; run it again when the battle changes.',
    'seed 7', 'store yl 30', 'start battle 1']


def state():
    """The last dump of the script so far."""
    path = os.path.join(WORK, 'probe.txt')
    with open(path, 'w') as f:
        f.write('\n'.join(l for l in script if not l.startswith('screenshot')) + '\ndump\n')
    profile = os.path.join(WORK, 'probe.profile')
    if os.path.exists(profile):
        os.remove(profile)
    run = subprocess.run([BIN, '--headless', '--script', path, '--profile', profile],
                         capture_output=True, text=True,
                         env=dict(os.environ, SDL_AUDIODRIVER='dummy'))
    if run.returncode != 0:
        sys.exit(run.stderr[-2000:])
    return [json.loads(l) for l in run.stdout.splitlines() if l.startswith('{')][-1]


def enemies(d):
    return [u for u in d['units'] if u['tag'] in (3, 9)]


def player(d):
    return d['units'][0]


def kills(d):
    return 20 - d['battle']['enemiesLeft']


def screen(d, x, y):
    return x - d['battle']['cameraX'], y - d['battle']['cameraY']


def nearest(d, far=0):
    p = player(d)
    dist = lambda e: math.hypot(e['x'] - p['x'], e['y'] - p['y'])
    candidates = [e for e in enemies(d) if dist(e) >= far] or enemies(d)
    return min(candidates, key=dist) if candidates else None


def tap(x, y):
    return [f'tap {x:.0f} {y:.0f}', 'frames 1']


def launch_toward(d, tx, ty, span=200):
    """A zigzag that charges the launch, then the pull: the drag from start to end points at
    the target."""
    p = player(d)
    n = math.hypot(tx - p['x'], ty - p['y']) or 1
    ux, uy = (tx - p['x']) / n, (ty - p['y']) / n
    sx, sy = 240 - ux * span, 360 - uy * span
    ex, ey = 240 + ux * span, 360 + uy * span
    lines = [f'down {sx:.0f} {sy:.0f}', 'frames 1']
    for k in range(8):
        lines += [f'move {sx + (60 if k % 2 == 0 else -60):.0f} {sy:.0f}', 'frames 1']
    return lines + [f'move {ex:.0f} {ey:.0f}', 'frames 1', f'up {ex:.0f} {ey:.0f}', 'frames 1']


def launch_at_nearest(shot=None, far=0):
    global script
    d = state()
    e = nearest(d, far)
    if not e:
        return
    script += launch_toward(d, e['x'], e['y'])
    script += ['frames 4', f'screenshot {shot}', 'frames 26'] if shot else ['frames 30']


script += ['wait 6.5']
launch_at_nearest(shot='launch.png')
for _ in range(8):
    if kills(state()) >= 2:
        break
    launch_at_nearest()
script += ['dump']

# A bolt burst: a touch on the nearest enemy locks it, a tap on the player fires.
d = state()
e = nearest(d)
script += tap(*screen(d, e['x'], e['y']))
script += ['frames 2', 'screenshot lock-chain.png', 'dump']
d = state()
script += tap(*screen(d, player(d)['x'], player(d)['y']))
script += ['frames 9', 'screenshot bolt-burst.png', 'dump', 'wait 1.5', 'dump', 'wait 0.5']

# A boost marker dropped in open air near the player, then a launch through it.
def open_spot(d, radius=220):
    p = player(d)
    for deg in range(60, 420, 20):
        x = p['x'] + radius * math.cos(math.radians(deg))
        y = p['y'] + radius * math.sin(math.radians(deg))
        sx, sy = screen(d, x, y)
        clear = all(math.hypot(e['x'] - x, e['y'] - y) > 160 for e in enemies(d))
        if clear and 20 < sx < 380 and 20 < sy < 600:
            return x, y
    return p['x'], p['y'] + radius


d = state()
script += tap(*screen(d, *open_spot(d)))
script += ['frames 10', 'dump']
d = state()
marker = [u for u in d['units'] if u['tag'] == 4][-1]
script += launch_toward(d, marker['x'], marker['y'])
script += ['frames 2', 'dump', 'frames 4', 'screenshot boost-pickup.png', 'dump', 'frames 20',
           'dump']

# More launches; the first blow that lands is looked at for its floating number.
def blows(d):
    return kills(d), -sum(e['hp'] for e in enemies(d))


looked = False
for _ in range(3):
    before = blows(state())
    launch_at_nearest()
    if looked:
        continue
    script[-1:] = []  # the launch's 30 frames, walked one by one until the blow lands
    for _ in range(30):
        script.append('frames 1')
        if blows(state()) > before:
            script += ['frames 4', 'screenshot numbers.png']
            looked = True
            break
    script.append('frames 20')
script += ['dump']

# Pause: every unit's hit points show and the fighters freeze; resume takes the labels off.
for _ in range(120):  # not while the player is staggered
    if state()['battle']['battlePhase'] == 98:
        break
    script.append('frames 1')
script += tap(432, 677)
script += ['frames 2', 'screenshot pause.png', 'dump', 'wait 1', 'dump']
script += tap(432, 677)
script += ['frames 2', 'dump']

for _ in range(12):
    launch_at_nearest()
script += ['dump']

with open(OUT, 'w') as f:
    f.write('\n'.join(script) + '\nquit\n')
print(f'{OUT}: {len(script)} lines, {kills(state())} kills')
