"""What the sound server hears: one click per key, the cue of each band, the latest request
cutting off the one before, and a program that carries on when the server goes away."""

import time
import unittest

import desktop as d
from e2ecase import ProgramCase

CLICK_MAX = 0.08  # seconds a key's click may last (the file is under 60 ms)


class ClickTest(ProgramCase):
    def test_each_key_is_heard_once(self):
        text = "quem quer quarenta"
        t = time.monotonic()
        d.type_text(text, delay=220)
        self.wait_text(1, text)
        bursts = self.wait_clicks(t, len(text))
        if d.windows_program():
            bursts = d.mend_broken_clicks(bursts)
        self.assertEqual(len(bursts), len(text), bursts)
        for start, end, _ in bursts:
            self.assertLess(end - start, CLICK_MAX)
        self.assertLess(bursts[0][0] - t, 0.5, "the first click came late")

    def test_latest_request_cuts_off_the_one_before(self):
        # Leave field 5 with nothing typed: rate 0, the beginner's cue (the longest).
        self.pick_lesson_by_mouse(1)
        self.click_field(5)
        time.sleep(1.3)
        tab = time.monotonic()
        d.key("Tab")
        self.wait_result(5)
        self.assertEqual(self.a.status_message(), d.BANDS[0][2])
        time.sleep(0.6)
        d.key("shift+Tab")  # back into field 5: entering raises nothing
        key_at = time.monotonic()
        d.key("k")
        self.wait_text(5, "k")
        time.sleep(d.wav_seconds("HAND.wav") + 0.5)
        bursts = self.rec.bursts(since=tab, gap=0.25)
        self.assertTrue(bursts, "the cue was not heard")
        last_sound = bursts[-1][1]
        self.assertLess(last_sound, key_at + 0.3,
                        "the cue went on %.2f s after the key's click" % (last_sound - key_at))
        self.assertGreater(last_sound, key_at - 0.05, "the click was not heard")
        cue = self.rec.segment(bursts[0][0] - 0.05, key_at)
        self.assertEqual(d.identify_cue(cue, seconds=0.5)[0], "HAND.wav")


class FastTypingTest(ProgramCase):
    """Typing at 15 keys a second, a fast typist's pace: every key's click is heard as a sound of
    its own, and the clicks follow the server's default sink when it changes."""
    KEY_GAP = 0.067  # s between keys
    KEYS = 50

    def type_fast(self, keys=KEYS):
        """Types keys keys KEY_GAP apart, a letter and Backspace in turn (field 1 stays short of
        its lock); returns (when the first was sent, when the last was)."""
        names = ["x", "BackSpace"] * (keys // 2) + ["x"] * (keys % 2)
        began = time.monotonic()
        d.key(*names, delay=int(self.KEY_GAP * 1000))
        return began, time.monotonic()

    def assert_one_click_per_key(self, bursts, keys, began, ended):
        """bursts holds one click of a click's length for each key: none merged into the one
        before, none missing, and none heard before the keys or long after them."""
        onsets = [start for start, _, _ in bursts]
        self.assertEqual(len(bursts), keys, "heard %d sounds for %d keys: %r"
                         % (len(bursts), keys, [round(t - began, 3) for t in onsets]))
        for start, end, _ in bursts:
            self.assertLess(end - start, CLICK_MAX, "two clicks heard as one at %.3f s"
                            % (start - began))
        self.assertGreater(onsets[0], began - 0.01)
        self.assertLess(onsets[-1], ended + 0.3, "the last click came late")
        gaps = [b - a for a, b in zip(onsets, onsets[1:])]
        self.assertGreater(min(gaps), self.KEY_GAP / 3, "two onsets for one key")
        # The pace the keys reached the program at, from the clicks themselves (xdotool's own
        # start is not in it): slower keys would not show clicks running into each other.
        pace = 1 / sorted(gaps)[len(gaps) // 2]
        self.assertGreater(pace, 12, "the keys came at only %.1f a second" % pace)

    def test_every_key_heard_at_15_keys_a_second(self):
        self.warm_up_sound()
        time.sleep(0.5)
        began, ended = self.type_fast()
        bursts = self.wait_clicks(began, self.KEYS, quiet=0.5)
        self.assert_one_click_per_key(bursts, self.KEYS, began, ended)
        self.assertEqual(self.a.field(1).text, "x" if self.KEYS % 2 else "")

    def test_clicks_follow_the_default_sink(self):
        other = d.SecondSink()
        self.addCleanup(other.cleanup)
        self.warm_up_sound()
        began, ended = self.type_fast(10)
        self.assert_one_click_per_key(self.wait_clicks(began, 10), 10, began, ended)
        self.assertEqual(other.rec.bursts(since=began), [], "the second sink heard the keys")

        other.make_default([self.rec])
        moved = time.monotonic()

        # The stream may take a moment to move: a key at a time until one is heard there.
        def key_heard_there():
            sent = time.monotonic()
            d.key("x", "BackSpace", delay=200)
            d.wait_until(lambda: other.rec.recorded_until() > sent + 0.6, 5, 0.02,
                         message="the second sink's recording to pass the keys")
            return other.rec.bursts(since=sent)
        d.wait_until(key_heard_there, 10, 0.3, "a click at the new default sink")
        print("\n[figure] clicks at the new default sink after %.1f s"
              % (time.monotonic() - moved), flush=True)

        time.sleep(0.5)
        began, ended = self.type_fast()
        d.wait_until(lambda: other.rec.recorded_until() > ended + 0.8, 5, 0.02,
                     message="the second sink's recording to pass the keys")
        self.assert_one_click_per_key(other.rec.bursts(since=began), self.KEYS, began, ended)
        self.assertEqual(self.clicks_since(began), [], "the first sink still heard keys")


class BandCueTest(ProgramCase):
    """Few keys in about two seconds put the rate into each band in turn."""
    lang = "C.UTF-8"
    KEYS_FOR_BAND = {0: 1, 1: 3, 2: 5, 3: 7, 4: 9}  # at 2 s

    def test_each_band_sounds_its_cue_and_shows_its_message(self):
        # The band follows from the whole seconds the program measured. A slow display can make
        # them 3 instead of 2, which moves some rates into another band: that band's cue is
        # checked all the same, and the intended band is tried again.
        heard = set()
        for band, keys in self.KEYS_FOR_BAND.items():
            for attempt in range(3):
                with self.subTest(band=band, attempt=attempt):
                    heard.add(self.leave_field_5_after(keys))
                if band in heard:
                    break
        self.assertEqual(heard, set(self.KEYS_FOR_BAND))

    def leave_field_5_after(self, keys):
        """Types keys counted keys into field 5 about 2.45 s after a lesson start, leaves the
        field with Tab and checks the rate, the message and the cue of the band of the whole
        seconds measured. Returns that band."""
        self.pick_lesson_by_mouse(2)
        picked = time.monotonic()
        self.click_field(5)
        d.type_text("x" * (keys + 1), delay=20)  # the last key finds `keys` characters
        self.wait_text(5, "x" * (keys + 1))
        time.sleep(max(0.0, 2.45 - (time.monotonic() - picked)))
        tab = time.monotonic()
        d.key("Tab")
        elapsed, rate, _ = self.wait_result(5)
        seconds = d.elapsed_seconds(elapsed)
        self.assertIn(seconds, (2, 3), elapsed)
        band, cue, message = d.band_for(keys, seconds)
        self.assertEqual(rate, d.rate_text(keys, seconds, "."))
        self.assertEqual(self.a.status_message(), message)
        bursts = self.wait_cue(tab, cue)
        self.assertEqual(len(bursts), 1, "one cue, nothing else: %r" % bursts)
        start, end, _ = bursts[0]
        name, score, scores = d.identify_cue(self.rec.segment(start - 0.05, end + 0.05))
        self.assertEqual(name, cue, scores)
        return band


class NoServerTest(ProgramCase):
    """The program behaves the same without a sound server, and says nothing about it."""
    record = False

    def setUp(self):
        self.server = d.SoundServer().start()
        self.addCleanup(self.server.cleanup)
        self.env = {"PULSE_SERVER": self.server.address}
        self.own_rec = d.Recorder(env=self.server.env).start()
        self.addCleanup(lambda: self.own_rec.stop())
        super().setUp()

    def wait_clicks(self, recorder, since, count):
        """Waits for `count` clicks at the recorder, then checks that no more come."""
        d.wait_until(lambda: len(recorder.bursts(since=since)) >= count, 5, 0.05,
                     lambda: "%d clicks (heard %r)" % (count, recorder.bursts(since=since)))
        self.settle(0.3)
        heard = recorder.bursts(since=since)
        self.assertEqual(len(heard), count, heard)

    def type_exercise(self, number):
        line, _ = d.LESSONS[number]
        self.pick_lesson_by_mouse(number)
        for n in range(1, 6):
            d.type_text(line, delay=8)
            self.wait_text(n, line)
        elapsed, rate, shown = self.wait_result(5)
        self.assertEqual(self.a.status_message(), d.band_for(270, d.elapsed_seconds(elapsed))[2])

    def test_server_stopped_while_running(self):
        t = time.monotonic()
        d.type_text("abc", delay=200)
        self.wait_text(1, "abc")
        self.wait_clicks(self.own_rec, t, 3)
        self.own_rec.stop()
        self.server.stop()
        d.type_text("defg", delay=50)
        self.wait_text(1, "abcdefg")
        err_after_few = self.program.stderr()
        self.type_exercise(14)
        d.type_text("some more keys", delay=5)
        self.settle(0.5)
        self.assertTrue(self.program.running())
        self.assertEqual(self.program.stderr(), err_after_few, "output per key")
        self.assert_no_stderr()

    def test_clicks_come_back_with_the_server(self):
        for round in range(2):
            with self.subTest(round=round):
                typed = self.a.field(1).text
                t = time.monotonic()
                d.type_text("abc", delay=200)
                self.wait_text(1, typed + "abc")
                self.wait_clicks(self.own_rec, t, 3)
                self.own_rec.stop()
                self.server.stop()
                d.type_text("de", delay=100)
                self.wait_text(1, typed + "abcde")
                self.server.start()  # the same address
                self.own_rec = d.Recorder(env=self.server.env).start()
                back = time.monotonic()

                # The sound library finds the new server on a later request, not at once: keys
                # go on until one is heard.
                def key_clicks():
                    sent = time.monotonic()
                    d.key("x")
                    d.wait_until(lambda: self.own_rec.recorded_until() > sent + 0.5, 5, 0.02,
                                 message="the recording to pass the key")
                    return self.own_rec.bursts(since=sent)

                d.wait_until(key_clicks, 20, 0.3, "a click after the sound server came back")
                print("\n[figure] clicks back after the sound server returned: %.1f s"
                      % (time.monotonic() - back), flush=True)
        self.assertTrue(self.program.running())
        self.assert_no_stderr()

    def test_no_server_from_the_start(self):
        self.restart(env={"PULSE_SERVER": "unix:/nonexistent/native"})
        started = time.monotonic()
        self.type_exercise(1)
        self.assertLess(time.monotonic() - started, 60, "typing was held up")
        self.assert_no_stderr()


if __name__ == "__main__":
    unittest.main()
