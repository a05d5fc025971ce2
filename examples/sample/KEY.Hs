Scale Hs answer key

4. F
8. T
9. T
29. F
49. T
78. F
84. F
136. F
140. F
149. T
167. F
172. T
176. F
178. T
190. F
191. T
200. T
210. F
225. F
240. F
247. F
273. F
306. F
343. F
369. F
370. F
396. T
