# L = A > C on 2000 x 2000 matrices, five times over, each result a fresh
# array of 8-byte numbers as the language's Real 0/1 matrix is: the floor.
import time
import numpy as np
A = np.random.rand(2000, 2000)
C = np.random.rand(2000, 2000)
t = time.perf_counter()
for k in range(5):
    L = np.empty((2000, 2000))
    np.greater(A, C, out=L)
print("%g" % ((time.perf_counter() - t) * 1000))
