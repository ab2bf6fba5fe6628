#!/usr/bin/env python3
"""The lives of the app for bench/crash: starts the program, gives it work through
its own entry points, kills it with SIGKILL at a random moment and starts it again.

Work reaches the app as a user's would: downloads and offline copies are written
into its transfer queue file while it is not running (the queue a previous life
left, with transfers added, paused or resumed; the app's start-up restores it), and
files to upload are handed to it with `abrinak --upload`, either at start or to the
running instance. A restored upload still in progress is handed over again in some
lives and left alone in others, so the benchmark works whether the app sends such
uploads again by itself or waits for the user; the last line says which it saw.

Run by bench/crash, which sets up the private session bus, the keyring, the local
backend and the stored sign-in. Each checked round also counts its uploads' entries
by name on the drive. Last line: kills=... lost=... corrupt=... duplicated=...
"""
import argparse
import base64
import hashlib
import json
import os
import random
import signal
import subprocess
import sys
import time
import urllib.request

DOWNLOADS = 5  # the last OFFLINE of them offline copies
OFFLINE = 2
UPLOADS = 3


def sha256(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            h.update(block)
    return h.hexdigest()


class Backend:
    def __init__(self, api, token):
        self.api = api
        self.token = token

    def _json(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.api + path, data=data, method=method, headers={
            'Authorization': 'Bearer ' + self.token, 'Accept': 'application/json',
            'Content-Type': 'application/json'})
        with urllib.request.urlopen(req, timeout=60) as r:
            return json.load(r)

    def put(self, path):
        """Puts a file on the drive with curl (not with the app); its entry record."""
        out = subprocess.run(
            ['curl', '-sf', '-H', 'Authorization: Bearer ' + self.token, '-H', 'accept: application/json',
             '-F', 'parentId=', '-F', 'uploadType=corvala', '-F', f'file=@{path};type=application/octet-stream',
             self.api + '/uploads'], check=True, capture_output=True).stdout
        return json.loads(out)['fileEntry']

    def fetch(self, file_hash, dest):
        subprocess.run(['curl', '-sf', '-o', dest,
                        f'{self.api}/file-entries/download/{file_hash}?accessToken={self.token}'], check=False)

    def names(self):
        """How many entries of the root carry each name."""
        counts = {}
        for e in self._json('GET', '/drive/file-entries?perPage=1000')['data']:
            counts[e['name']] = counts.get(e['name'], 0) + 1
        return counts

    def clear(self):
        """Deletes every entry for good (uploads sent again after a kill leave copies)."""
        ids = [e['id'] for e in self._json('GET', '/drive/file-entries?perPage=1000')['data']]
        if ids:
            self._json('POST', '/file-entries/delete', {'entryIds': ids, 'deleteForever': True})


class Round:
    def __init__(self, number, work, backend, rng):
        self.number = number
        self.dir = os.path.join(work, f'round-{number}')
        os.makedirs(os.path.join(self.dir, 'src'))
        os.makedirs(os.path.join(self.dir, 'out'))
        self.downloads = []  # (queue key, kind, entry record, source, destination)
        self.uploads = []    # local paths
        for i in range(1, DOWNLOADS + 1):
            src = os.path.join(self.dir, 'src', f'r{number}-d{i}.bin')
            self._random_file(src, rng)
            dest = os.path.join(self.dir, 'out', f'r{number}-d{i}.bin')
            key = base64.b64encode(dest.encode()).decode()
            kind = 'offline' if i > DOWNLOADS - OFFLINE else 'download'
            self.downloads.append((key, kind, backend.put(src), src, dest))
        for i in range(1, UPLOADS + 1):
            # The app knows an upload by name, type and size: names differ per round.
            path = os.path.join(self.dir, 'src', f'r{number}-u{i}.bin')
            self._random_file(path, rng)
            self.uploads.append(path)

    @staticmethod
    def _random_file(path, rng):
        with open(path, 'wb') as f:
            f.write(os.urandom(rng.randint(8, 96) << 20))


def read_queue(path):
    """The queue file's transfers ({} when there is none); raises when it does not parse whole."""
    if not os.path.exists(path):
        return {}
    with open(path, 'rb') as f:
        doc = json.loads(f.read().decode('utf-8'))
    if not isinstance(doc, dict) or not all(isinstance(v, dict) for v in doc.values()):
        raise ValueError('not an object of transfers')
    return doc


def write_queue(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + '.bench'
    with open(tmp, 'w', encoding='utf-8') as f:
        json.dump(doc, f)
    os.replace(tmp, path)


def upload_record(doc, path):
    for v in doc.values():
        if v.get('type') == 'upload' and isinstance(v.get('fileUpload'), dict) and v['fileUpload'].get('path') == path:
            return v
    return None


class Bench:
    def __init__(self, a):
        self.a = a
        self.rng = random.Random(a.seed)
        self.backend = Backend(a.api, a.token)
        self.queue = os.path.join(a.data_home, 'Abrinak', 'Abrinak', 'transfer-queue.json')
        self.log = open(os.path.join(a.work, 'app.log'), 'ab')
        self.kills = 0
        self.kills_mid_work = 0
        self.lost = 0
        self.corrupt = 0
        self.duplicated = 0      # entries beyond the one each upload must leave
        self.unparsable = 0
        self.pauses = 0
        self.resumes = 0
        self.handoffs = 0
        self.errors_seen = 0
        self.left_alone = 0      # restored in-progress uploads not handed over again
        self.resent_alone = 0    # ... of which the app completed by itself in that life
        self.rounds_checked = 0
        self.app_exits = 0       # lives that ended without the kill
        self.seen = set()        # queue keys and upload paths the file has held
        self.app = None
        self.handoff = None
        self.lock = os.path.join(a.runtime_dir, 'Abrinak.SingleInstance.lock')

    # ---- between lives -------------------------------------------------------

    def prepare(self, rnd, final):
        """Adds, pauses and resumes transfers in the queue file; the uploads to hand over."""
        doc = read_queue(self.queue)
        mine = {key for key, *_ in rnd.downloads}
        # Finished rounds were checked; their transfers go, as "clear completed" does.
        kept = {id(upload_record(doc, path)) for path in rnd.uploads}
        for key in list(doc):
            if key not in mine and id(doc[key]) not in kept:
                del doc[key]
        for key, kind, entry, _, dest in rnd.downloads:
            t = doc.get(key)
            if t is None:
                if key in self.seen:
                    self.lost += 1
                    print(f'round {rnd.number}: the queue lost the {kind} of {os.path.basename(dest)}', file=sys.stderr)
                doc[key] = {'fileEntry': entry, 'progress': {'percentage': 0, 'bytesLeft': entry['file_size']},
                            'status': 'inProgress', 'fingerprint': key, 'taskId': None, 'backednError': None,
                            'destination': dest, 'type': kind}
                continue
            status = t.get('status')
            if status == 'error':
                self.errors_seen += 1
                t['status'] = 'inProgress'
                self.resumes += 1
            elif status == 'paused' and (final or self.rng.random() < 0.6):
                t['status'] = 'inProgress'
                self.resumes += 1
            elif status == 'inProgress' and not final and self.rng.random() < 0.2:
                t['status'] = 'paused'
                self.pauses += 1
        hand_over, alone = [], []
        for path in rnd.uploads:
            t = upload_record(doc, path)
            status = t.get('status') if t else None
            if t is None and path in self.seen:
                self.lost += 1
                self.seen.discard(path)
                print(f'round {rnd.number}: the queue lost the upload of {os.path.basename(path)}', file=sys.stderr)
            if status == 'completed':
                continue
            if status == 'error':
                self.errors_seen += 1
            if status == 'inProgress' and not final and self.rng.random() < 0.2:
                t['status'] = 'paused'
                self.pauses += 1
                continue
            if status == 'paused' and not final and self.rng.random() < 0.4:
                continue  # stays paused for this life
            if status == 'inProgress' and not final and self.rng.random() < 0.3:
                alone.append(path)  # the app's own restore decides
                continue
            if status == 'paused':
                self.resumes += 1
            hand_over.append(path)
        write_queue(self.queue, doc)
        return hand_over, alone

    def round_state(self, rnd):
        """(done, doc): whether every transfer of the round is completed in the queue file."""
        try:
            doc = read_queue(self.queue)
        except (ValueError, UnicodeDecodeError):
            return False, None
        self.seen.update(k for k in doc)
        done = all(doc.get(key, {}).get('status') == 'completed' for key, *_ in rnd.downloads)
        for path in rnd.uploads:
            t = upload_record(doc, path)
            if t is not None:
                self.seen.add(path)
            done = done and t is not None and t.get('status') == 'completed'
        return done, doc

    def check(self, rnd, doc):
        for _, kind, _, src, dest in rnd.downloads:
            if not os.path.isfile(dest):
                self.lost += 1
                print(f'round {rnd.number}: {kind} {os.path.basename(dest)} completed but missing', file=sys.stderr)
            elif sha256(dest) != sha256(src):
                self.corrupt += 1
                print(f'round {rnd.number}: {kind} {os.path.basename(dest)} differs from its source', file=sys.stderr)
        for path in rnd.uploads:
            entry = upload_record(doc, path).get('fileEntry') or {}
            back = path + '.back'
            if not entry.get('hash'):
                self.lost += 1
                print(f'round {rnd.number}: upload {os.path.basename(path)} completed without an entry', file=sys.stderr)
                continue
            self.backend.fetch(entry['hash'], back)
            if not os.path.isfile(back) or sha256(back) != sha256(path):
                self.corrupt += 1
                print(f'round {rnd.number}: upload {os.path.basename(path)} differs from the local file', file=sys.stderr)
        # Each file of the round is on the drive exactly once: uploads sent again after a
        # kill must not leave a second copy under the same name.
        counts = self.backend.names()
        for path in rnd.uploads:
            name = os.path.basename(path)
            if counts.get(name, 0) > 1:
                self.duplicated += counts[name] - 1
                print(f'round {rnd.number}: upload {name} is on the drive {counts[name]} times', file=sys.stderr)
        self.rounds_checked += 1
        subprocess.run(['rm', '-rf', rnd.dir], check=True)
        self.backend.clear()

    # ---- one life ------------------------------------------------------------

    def instance_is_up(self):
        """The started app holds the single-instance lock (a later start would hand over to it)."""
        try:
            with open(self.lock) as f:
                return f.readline().strip() == str(self.app.pid)
        except OSError:
            return False

    def hand_off(self, paths):
        """A second start of the program hands the files to the running one and ends."""
        self.handoff = subprocess.Popen([self.a.app, '--upload', *paths], stdout=self.log, stderr=self.log)
        self.handoff_started = time.monotonic()
        self.handoffs += 1

    def reap_hand_off(self, force=False):
        if not self.handoff:
            return
        if self.handoff.poll() is None and (force or time.monotonic() - self.handoff_started > 30):
            # A start that found no instance to hand over to runs as one itself.
            self.handoff.send_signal(signal.SIGKILL)
            print('a hand-off did not end: killed', file=sys.stderr)
        if self.handoff.poll() is not None or force:
            self.handoff.wait()
            if self.handoff.returncode not in (0, -signal.SIGKILL):
                print(f'a hand-off ended with {self.handoff.returncode}', file=sys.stderr)
            self.handoff = None

    def life(self, rnd, kill_at, final=False):
        """Runs the app until kill_at seconds (then SIGKILL) or, with none, until the round is done."""
        hand_over, alone = self.prepare(rnd, final)
        at_start = bool(hand_over) and self.rng.random() < 0.5
        args = [self.a.app] + (['--upload', *hand_over] if at_start else [])
        if at_start:
            self.handoffs += 1
        self.app = subprocess.Popen(args, stdout=self.log, stderr=self.log)
        t0 = time.monotonic()
        hand_at = self.rng.uniform(0.3, 2.5) if hand_over and not at_start else None
        done = False
        written = os.stat(self.queue).st_mtime_ns
        first_write = None
        while True:
            elapsed = time.monotonic() - t0
            if kill_at is not None and elapsed >= kill_at:
                break
            if kill_at is None and elapsed > self.a.final_timeout:
                break
            if self.app.poll() is not None:
                self.app_exits += 1
                print(f'the app ended by itself with {self.app.returncode}', file=sys.stderr)
                break
            if hand_at is not None and elapsed >= hand_at and self.instance_is_up():
                hand_at = None
                self.hand_off(hand_over)
            self.reap_hand_off()
            if first_write is None and os.stat(self.queue).st_mtime_ns != written:
                first_write = time.monotonic() - t0
            done, _ = self.round_state(rnd)
            if done and kill_at is None:
                break
            time.sleep(0.02)
        if self.app.poll() is None:
            self.app.send_signal(signal.SIGKILL)
            self.app.wait()
            if kill_at is not None:
                self.kills += 1
                self.kills_mid_work += not done
        # A hand-off caught by the kill would become an instance of its own.
        if self.handoff:
            time.sleep(0.05)
            self.reap_hand_off(force=True)
        self.app = None
        try:
            doc = read_queue(self.queue)
        except (ValueError, UnicodeDecodeError) as e:
            self.unparsable += 1
            self.corrupt += 1
            print(f'after kill {self.kills}: the queue file does not parse: {e}', file=sys.stderr)
            # Whatever is left is unusable; the round's transfers start over (and
            # are not counted lost as well).
            os.remove(self.queue)
            self.seen.clear()
            return False
        if self.a.verbose:
            states = ' '.join(f"{v.get('type', '?')[0]}:{v.get('status', '?')}:{v.get('progress', {}).get('percentage')}"
                              for v in doc.values())
            first = f'{first_write:.2f}s' if first_write is not None else 'never'
            print(f'life: round {rnd.number} ran {time.monotonic() - t0:.2f}s, first write {first}, '
                  f'handed over {len(hand_over)} ({"at start" if at_start else "later"}), left {len(alone)}: {states}',
                  file=sys.stderr)
        for path in alone:
            self.left_alone += 1
            t = upload_record(doc, path)
            self.resent_alone += bool(t and t.get('status') == 'completed')
        done, doc = self.round_state(rnd)
        if done:
            self.check(rnd, doc)
        return done

    def run(self):
        number = 1
        rnd = Round(number, self.a.work, self.backend, self.rng)
        t0 = time.monotonic()
        try:
            while self.kills < self.a.kills:
                if self.life(rnd, self.rng.uniform(0.1, self.a.max_life)):
                    number += 1
                    rnd = Round(number, self.a.work, self.backend, self.rng)
            # The last round runs to its end.
            for _ in range(3):
                if self.life(rnd, None, final=True):
                    break
            else:
                self.lost += DOWNLOADS + UPLOADS
                print(f'round {number} did not finish', file=sys.stderr)
        finally:
            for p in (self.app, self.handoff):
                if p and p.poll() is None:
                    p.kill()
                    p.wait()
        if self.left_alone == 0:
            resent = 'untested'
        else:
            resent = 'yes' if self.resent_alone else 'no'
        print(f'pauses={self.pauses} resumes={self.resumes} handoffs={self.handoffs} '
              f'transfer_errors_retried={self.errors_seen} restored_uploads_left_alone={self.left_alone} '
              f'completed_by_the_app_alone={self.resent_alone}')
        print(f'kills={self.kills} kills_mid_work={self.kills_mid_work} rounds={self.rounds_checked} '
              f'seconds={time.monotonic() - t0:.0f} restored_uploads_resent_by_app={resent} '
              f'unparsable_queue={self.unparsable} app_exits={self.app_exits} lost={self.lost} corrupt={self.corrupt} '
              f'duplicated={self.duplicated}')


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--app', required=True)
    p.add_argument('--api', required=True)
    p.add_argument('--token', required=True)
    p.add_argument('--work', required=True)
    p.add_argument('--data-home', required=True)
    p.add_argument('--runtime-dir', required=True)
    p.add_argument('--kills', type=int, default=100)
    p.add_argument('--max-life', type=float, default=6.0, help='latest kill, seconds after the start')
    p.add_argument('--final-timeout', type=float, default=300.0)
    p.add_argument('--seed', type=int, default=None)
    p.add_argument('--verbose', action='store_true', help='a line per life on standard error')
    Bench(p.parse_args()).run()


if __name__ == '__main__':
    main()
