# x = 1e9 zeros with a 1 last (8 GB).
import time
import numpy as np
t = time.perf_counter()
x = np.zeros(1000000000)
x[-1] = 1
print("%g" % ((time.perf_counter() - t) * 1000))
