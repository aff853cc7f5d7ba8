#!/usr/bin/env python3
"""Times the game's start-up step by step: runs each build N times per setting (in turns, so a
busy machine weighs on all alike) with KOLVANT_STARTUP_TRACE on, and prints the median time since
exec of every step, with the processor time of the thread that reached it in brackets.

  scripts/startup_times.py [-n 5] [-s headless,gl-cold,gl-warm] [--cpus 12 --server-cpus 0-8]
                           BUILD/kolvant [OTHER/kolvant]

Settings: headless (a first start: a fresh data folder), headless-again (a second start),
gl-cold (a window under xvfb-run, Mesa's shader cache off and no kept programs), gl-first (a
first-time player: the driver's cache on but empty, no kept programs) and gl-warm (after one
start: driver cache and kept programs warm). --cpus pins the game, --server-cpus the X server,
so timings on a shared machine can be compared."""
import argparse
import os
import re
import statistics
import subprocess
import tempfile

LINE = re.compile(r'^startup\s+([\d.]+) ms\s+cpu\s+([\d.]+) ms\s+(.*?)(?: \([\d.]+ ms\))?$')
# One-shot effects are made in a few milliseconds each; the loops and any wait are what matter.
SHOWN_CLIPS = ('Music', 'reader', 'waited')


def run(binary, setting, data, a):
    env = dict(os.environ, KOLVANT_STARTUP_TRACE='1', ALSOFT_DRIVERS='null')
    game = (['taskset', '-c', a.cpus] if a.cpus else []) + [binary, '--frames', '1',
                                                             '--data-dir', data]
    if setting.startswith('headless'):
        cmd = game + ['--headless']
    else:
        env['MESA_SHADER_CACHE_DISABLE'] = 'true' if setting == 'gl-cold' else 'false'
        # The driver's cache of this build alone, so one build's start does not warm another's.
        env['MESA_SHADER_CACHE_DIR'] = os.path.join(data, 'driver-cache')
        cmd = ((['taskset', '-c', a.server_cpus] if a.server_cpus else []) +
               ['xvfb-run', '-a', '-s', '-screen 0 1280x1400x24'] + game)
    err = subprocess.run(cmd, env=env, capture_output=True, text=True).stderr
    steps = {}
    for line in err.splitlines():
        m = LINE.match(line)
        if m:
            steps.setdefault(m.group(3), (float(m.group(1)), float(m.group(2))))
    return steps


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument('-n', type=int, default=5)
    p.add_argument('-s', '--settings', default='headless,gl-cold,gl-warm')
    p.add_argument('--cpus', help='pin the game to these CPUs (taskset list)')
    p.add_argument('--server-cpus', help='pin the X server to these CPUs')
    p.add_argument('builds', nargs='+')
    a = p.parse_args()
    for setting in a.settings.split(','):
        again = setting in ('headless-again', 'gl-warm')
        kept = {b: tempfile.mkdtemp(prefix='kolvant-startup-') for b in a.builds}
        if again:
            for b in a.builds:
                run(b, setting, kept[b], a)
        runs = {b: [] for b in a.builds}
        for _ in range(a.n):
            for b in a.builds:
                data = kept[b] if again else tempfile.mkdtemp(prefix='kolvant-startup-')
                runs[b].append(run(b, setting, data, a))
        print(f'== {setting}: median of {a.n}, ms since exec (thread ms)  ' + ' | '.join(a.builds))
        names = []
        for b in a.builds:
            for r in runs[b]:
                names += [k for k in r if k not in names]
        for k in names:
            if k.startswith('clip ') and not any(s in k for s in SHOWN_CLIPS):
                continue
            cols = []
            for b in a.builds:
                v = [r[k] for r in runs[b] if k in r]
                cols.append(f'{statistics.median(x[0] for x in v):7.1f} '
                            f'({statistics.median(x[1] for x in v):6.1f})'
                            if 2 * len(v) > a.n else ' ' * 16)
            print('  ' + ' | '.join(cols) + '  ' + k)


if __name__ == '__main__':
    main()
