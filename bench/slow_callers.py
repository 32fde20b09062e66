#!/usr/bin/env python3
"""Slow or idle callers against a local HTTP server, until SECONDS have passed.

    slow_callers.py PORT MODE COUNT SECONDS

MODE "slow": COUNT connections each send one byte of a request head every 3 s.
MODE "idle": COUNT connections connect and send nothing.
Either way a caller that the server closes connects again at once, so the pressure stays.
Prints "ready" once every caller has connected for the first time.
"""
import asyncio
import sys

HEAD = b"GET /api/v1/status HTTP/1.1\r\nHost: x\r\nX-Padding: " + b"a" * 4096


async def attacker(port, mode, stop, connected):
    first = True
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
        except OSError:
            await asyncio.sleep(0.1)
            continue
        if first:
            first = False
            connected.release()
        try:
            offset = 0
            while not stop.is_set():
                if mode == "slow" and offset < len(HEAD):
                    writer.write(HEAD[offset:offset + 1])
                    offset += 1
                    await writer.drain()
                try:
                    # Closed by the server (408, or room made for someone else): go again.
                    if await asyncio.wait_for(reader.read(65536), timeout=3.0) == b"":
                        break
                except asyncio.TimeoutError:
                    pass
        except OSError:
            pass
        finally:
            writer.close()


async def main():
    port, mode, count, seconds = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    stop = asyncio.Event()
    connected = asyncio.Semaphore(0)
    attackers = [asyncio.create_task(attacker(port, mode, stop, connected)) for _ in range(count)]
    for _ in range(count):
        await connected.acquire()
    print("ready", flush=True)
    await asyncio.sleep(seconds)
    stop.set()
    await asyncio.gather(*attackers, return_exceptions=True)


asyncio.run(main())
