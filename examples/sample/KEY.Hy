Scale Hy answer key

18. T
88. T
106. T
149. T
178. T
227. T
240. F
279. F
312. F
319. T
330. T
336. F
352. T
361. F
387. T
393. T
