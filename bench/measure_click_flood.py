#!/usr/bin/env python3
# Measures, from outside the running game, what a flood of mouse clicks does to it: the game
# runs on an Xvfb of its own while clicks pour onto its window through XTEST, as fast as the
# server takes them (or from xdotool with no delay, or none at all); five E presses, sent
# through XTEST and stamped just before, are timed to the save holding one more sunflower; then
# the game's peak memory (VmHWM) before and after, and SIGTERM to its exit.
#
#   bench/measure_click_flood.py GAME [xtest|xdotool|none] [DISPLAY_NUMBER]
#
# Needs Xvfb, xdotool, libX11 and libXtst (the tests' own dependencies).
import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

game_binary = os.path.abspath(sys.argv[1])
mode = sys.argv[2] if len(sys.argv) > 2 else 'xtest'
display = ':' + (sys.argv[3] if len(sys.argv) > 3 else '187')
env = dict(os.environ, DISPLAY=display)

x11 = ctypes.CDLL('libX11.so.6')
xtest = ctypes.CDLL('libXtst.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong


def connect():
    return ctypes.c_void_p(x11.XOpenDisplay(display.encode()))


def peak_mib(pid):
    with open(f'/proc/{pid}/status') as status:
        for line in status:
            if line.startswith('VmHWM'):
                return int(line.split()[1]) // 1024
    return None


server = subprocess.Popen(['Xvfb', display, '-screen', '0', '1280x720x24', '-nolisten', 'tcp'],
                          stderr=subprocess.DEVNULL)
time.sleep(1)
work = tempfile.mkdtemp(prefix='click-flood-')
save = os.path.join(work, 'data', 'historique.json')
game = subprocess.Popen([game_binary], cwd=work, env=env, stderr=open(os.path.join(work, 'err'), 'w'))
window = []
for _ in range(100):
    window = subprocess.run(['xdotool', 'search', '--pid', str(game.pid)], env=env, capture_output=True,
                            text=True).stdout.split()
    if window:
        break
    time.sleep(0.1)
subprocess.run(['xdotool', 'windowfocus', window[0]], env=env)
subprocess.run(['xdotool', 'mousemove', '640', '360'], env=env)
time.sleep(1)
memory_before = peak_mib(game.pid)

stop = False
clicks = 0


def flood():
    global clicks
    connection = connect()
    while not stop:
        for _ in range(200):
            xtest.XTestFakeButtonEvent(connection, 1, 1, 0)
            xtest.XTestFakeButtonEvent(connection, 1, 0, 0)
        x11.XSync(connection, 0)
        clicks += 200
    x11.XSync(connection, 0)
    x11.XCloseDisplay(connection)


flood_start = time.monotonic()
flooder = None
if mode == 'xtest':
    flooder = threading.Thread(target=flood)
    flooder.start()
elif mode == 'xdotool':
    flooder = subprocess.Popen(['xdotool', 'click', '--repeat', '1000000', '--delay', '0', '1'], env=env)
time.sleep(2)


def plants():
    try:
        with open(save) as file:
            return file.read().count('Tournesol')
    except OSError:
        return 0


keyboard = connect()
e_key = x11.XKeysymToKeycode(keyboard, ctypes.c_ulong(x11.XStringToKeysym(b'e')))
latencies = []
for planted in range(1, 6):
    sent = time.monotonic()
    xtest.XTestFakeKeyEvent(keyboard, e_key, 1, 0)
    xtest.XTestFakeKeyEvent(keyboard, e_key, 0, 0)
    x11.XSync(keyboard, 0)
    while plants() < planted and time.monotonic() - sent < 20:
        time.sleep(0.0005)
    latencies.append(f'{(time.monotonic() - sent) * 1000:.1f}' if plants() >= planted else 'lost')
    time.sleep(1)
rate = clicks / (time.monotonic() - flood_start)
memory_after = peak_mib(game.pid)

sent = time.monotonic()
game.send_signal(signal.SIGTERM)
try:
    status = game.wait(timeout=30)
    ending = f'{(time.monotonic() - sent) * 1000:.0f} ms, status {status}'
except subprocess.TimeoutExpired:
    game.kill()
    ending = 'not ended after 30 s'
stop = True
if mode == 'xtest':
    flooder.join()
elif mode == 'xdotool':
    flooder.kill()
    flooder.wait()
    subprocess.run(['xdotool', 'mouseup', '1'], env=env)
x11.XCloseDisplay(keyboard)
print(f'flood: {mode}' + (f', {rate:,.0f} clicks a second' if mode == 'xtest' else ''))
print(f'E sent -> saved (ms): {", ".join(latencies)}')
print(f'peak memory: {memory_before} MiB before the flood, {memory_after} MiB after')
print(f'SIGTERM -> exit: {ending}; {plants()} plants saved')
server.terminate()
server.wait()
